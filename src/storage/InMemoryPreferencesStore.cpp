/*
 * Holds typed preferences in a hash of QVariants. The getters return a value only when its stored
 * type is the one asked for, and changes count and take effect unless writes are set to fail.
 */
#include "storage/InMemoryPreferencesStore.h"

namespace lumadrop {

std::optional<QString> InMemoryPreferencesStore::getString(const QString& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> InMemoryPreferencesStore::getBool(const QString& key) const {
    const auto it = _values.find(key);
    // QVariant would convert the text "true" to a bool; the type check returns nullopt for it
    // instead.
    if (it == _values.end() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> InMemoryPreferencesStore::getInt(const QString& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || it->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->toLongLong();
}

bool InMemoryPreferencesStore::remove(const QString& key) {
    if (_failWrites)
        return false;
    ++_writeCount;
    _values.remove(key);
    return true;
}

bool InMemoryPreferencesStore::_write(const QString& key, const QVariant& value) {
    if (_failWrites)
        return false;
    ++_writeCount;
    _values.insert(key, value);
    return true;
}

} // namespace lumadrop
