/*
 * Loads a JSON object from the file at construction and answers the typed getters from memory. A
 * change is made on a copy of _values, and _commit writes that copy out and adopts it only after
 * the file was replaced. _unreadFileOnDisk ties loading to saving: while it is set, the file holds
 * something that was not taken in, and _commit must keep a copy of it first.
 */
#include "storage/JsonPreferencesStore.h"

#include "core/Logging.h"
#include "storage/StorageConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace lumadrop {

// _load runs in the body, not the initialiser list: _unreadFileOnDisk is declared after
// _loadResult, so its default false would overwrite the true set by a failed load.
JsonPreferencesStore::JsonPreferencesStore(QString filePath) : _filePath(std::move(filePath)) { _loadResult = _load(); }

Result<void> JsonPreferencesStore::_load() {
    const QFileInfo info(_filePath);
    if (!info.exists())
        return Result<void>::success();
    // Set ahead of the checks so that each early return below leaves it set; in this function only
    // a complete load clears it.
    _unreadFileOnDisk = true;
    if (info.size() > kMaxPreferencesFileBytes)
        return Result<void>::failure("preferences_corrupt", "The preferences file is too large.");
    QFile file(_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Result<void>::failure("preferences_unreadable", file.errorString());
    // Sized by the file that was opened, not by the cap: a small file never costs the cap's worth of memory.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxPreferencesFileBytes) + 1);
    auto parsed = JsonParser::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        return Result<void>::failure("preferences_corrupt", "The preferences file is not a JSON object.");
    _values = std::move(parsed).value();
    _unreadFileOnDisk = false;
    return Result<void>::success();
}

// The pointer refers into _values and must not be kept across a change.
const Json* JsonPreferencesStore::_find(const QString& key) const {
    const auto it = _values.find(key.toStdString());
    return it == _values.end() ? nullptr : &*it;
}

bool JsonPreferencesStore::contains(const QString& key) const { return _find(key) != nullptr; }

std::optional<QString> JsonPreferencesStore::getString(const QString& key) const {
    const Json* v = _find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<bool> JsonPreferencesStore::getBool(const QString& key) const {
    const Json* v = _find(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<qint64> JsonPreferencesStore::getInt(const QString& key) const {
    const Json* v = _find(key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    // JSON may hold an unsigned number above the qint64 range: 9223372036854775807 is returned,
    // 9223372036854775808 gives nullopt instead of wrapping to a negative value.
    if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return v->get<qint64>();
}

bool JsonPreferencesStore::setString(const QString& key, const QString& value) {
    return _set(key, value.toStdString());
}

bool JsonPreferencesStore::setBool(const QString& key, bool value) { return _set(key, value); }

bool JsonPreferencesStore::setInt(const QString& key, qint64 value) { return _set(key, value); }

bool JsonPreferencesStore::remove(const QString& key) {
    // An absent key needs no write, so an unread file is neither copied nor replaced.
    if (!contains(key))
        return true;
    Json next = _values;
    next.erase(key.toStdString());
    return _commit(std::move(next));
}

// Goes round _commit, so the file and _unreadFileOnDisk stay as they are.
void JsonPreferencesStore::holdForRun(const QString& key, Json value) { _values[key.toStdString()] = std::move(value); }

bool JsonPreferencesStore::_set(const QString& key, Json value) {
    Json next = _values;
    next[key.toStdString()] = std::move(value);
    return _commit(std::move(next));
}

bool JsonPreferencesStore::_commit(Json next) {
    if (_unreadFileOnDisk && !_preserveUnreadFile())
        return false;
    const std::string text = next.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
    QSaveFile file(_filePath);
    // QSaveFile discards the temporary file when it is not committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit()) {
        qCWarning(lcStorage) << "preferences not saved:" << file.errorString();
        return false;
    }
    _values = std::move(next);
    return true;
}

bool JsonPreferencesStore::_preserveUnreadFile() {
    if (QFileInfo::exists(_filePath)) {
        const QString copy = _filePath + QLatin1String(kCorruptCopySuffix);
        QFile::remove(copy); // QFile::copy never replaces; an older copy gives way to the newer one
        if (!QFile::copy(_filePath, copy)) {
            qCWarning(lcStorage) << "the unreadable preferences file could not be kept as" << copy;
            return false;
        }
    }
    // Cleared once the copy exists, or when the file is gone by now and there is nothing to keep.
    // A save that fails afterwards does not cause another copy on the next try.
    _unreadFileOnDisk = false;
    return true;
}

} // namespace lumadrop
