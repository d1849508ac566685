/*
 * Keeps the list as one JSON array of strings, with no copy in memory: apart from clear, every
 * operation starts by reading the store through _read. That read also moves a list found in the
 * preferences into the encrypted store, so even a lookup may write. add and remove change the list
 * they read and write it back whole.
 */
#include "receive/KnownDevicesService.h"

#include "core/Json.h"
#include "receive/ReceiveStateLimits.h"
#include "storage/EncryptedStore.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

namespace {

// Only strings count towards the limit: with limit 2, [1, "a", "b", "c"] gives a and b.
QStringList stringElements(const Json& array, int limit) {
    QStringList entries;
    for (const Json& element : array) {
        if (entries.size() >= limit)
            break;
        if (element.is_string())
            entries.append(QString::fromStdString(element.get<std::string>()));
    }
    return entries;
}

} // namespace

KnownDevicesService::KnownDevicesService(EncryptedStore& store, PreferencesStore& preferences)
    : _store(store)
    , _preferences(preferences) {}

Result<QStringList> KnownDevicesService::_read() {
    const Result<std::optional<QString>> stored = _store.read(QString::fromLatin1(kStoreKey));
    // Ends here rather than going on to the legacy list: add would otherwise write a list that
    // lacks the entries it could not read.
    if (!stored.ok())
        return stored.error();
    if (stored.value() && !stored.value()->isEmpty()) {
        const QByteArray text = stored.value()->toUtf8();
        const Result<Json> parsed = JsonParser::parse(std::string_view(text.constData(), std::size_t(text.size())));
        if (!parsed.ok())
            return Result<QStringList>::failure(QStringLiteral("known_devices_corrupt"),
                                                QStringLiteral("The trusted device list is not valid JSON."));
        // An array wins over the legacy copy even when it is empty, so a list whose last device
        // was removed does not fill up again. Valid JSON of another type falls through to the
        // legacy list, as a missing or empty value does.
        if (parsed.value().is_array()) {
            const QString legacyKey = QString::fromLatin1(kLegacyPreferenceKey);
            if (_preferences.contains(legacyKey))
                _preferences.remove(legacyKey);
            return stringElements(parsed.value(), ReceiveStateLimits::kMaxKnownDevicesRead);
        }
    }

    const std::optional<QString> legacy = _preferences.getString(QString::fromLatin1(kLegacyPreferenceKey));
    if (!legacy || legacy->isEmpty())
        return QStringList();
    const QByteArray legacyText = legacy->toUtf8();
    const Result<Json> legacyList =
        JsonParser::parse(std::string_view(legacyText.constData(), std::size_t(legacyText.size())));
    // Unlike a broken list in the encrypted store, a broken legacy text counts as an empty list;
    // it stays where it is.
    if (!legacyList.ok() || !legacyList.value().is_array())
        return QStringList();
    const QStringList migrated = stringElements(legacyList.value(), ReceiveStateLimits::kMaxKnownDevicesWritten);
    if (migrated.isEmpty())
        return QStringList();
    // The legacy copy goes only once the list is safely in the encrypted store.
    if (const Result<void> written = _write(migrated); !written.ok())
        return written.error();
    _preferences.remove(QString::fromLatin1(kLegacyPreferenceKey));
    // The same cut as on a normal read: of 80 legacy entries all 80 are written, but the first 50
    // returned.
    return migrated.mid(0, ReceiveStateLimits::kMaxKnownDevicesRead);
}

Result<void> KnownDevicesService::_write(const QStringList& entries) {
    Json array = Json::array();
    for (const QString& entry : entries.mid(0, ReceiveStateLimits::kMaxKnownDevicesWritten))
        array.push_back(entry.toStdString());
    return _store.write(QString::fromLatin1(kStoreKey), QString::fromStdString(JsonParser::dump(array)));
}

Result<void> KnownDevicesService::add(const QString& entry) {
    if (entry.isEmpty())
        return Result<void>::success();
    const Result<QStringList> entries = _read();
    if (!entries.ok())
        return entries.error();
    if (entries.value().contains(entry))
        return Result<void>::success();
    // In front, the new entry is sure to be among the 50 that the next read returns; after a full
    // read this writes 51.
    return _write(QStringList{entry} + entries.value());
}

bool KnownDevicesService::contains(const QString& entry) {
    const Result<QStringList> entries = _read();
    return entries.ok() && entries.value().contains(entry);
}

QList<KnownDevice> KnownDevicesService::getAll() {
    QList<KnownDevice> devices;
    const Result<QStringList> entries = _read();
    if (!entries.ok())
        return devices;
    for (const QString& entry : entries.value())
        devices.append(KnownDevice::fromEntry(entry));
    return devices;
}

Result<void> KnownDevicesService::remove(const KnownDevice& device) {
    const Result<QStringList> entries = _read();
    if (!entries.ok())
        return entries.error();
    QStringList next = entries.value();
    // A device that is no longer listed counts as removed, without a write.
    if (!next.removeOne(device.storageKey()))
        return Result<void>::success();
    return _write(next);
}

Result<void> KnownDevicesService::clear() {
    if (const Result<void> removed = _store.remove(QString::fromLatin1(kStoreKey)); !removed.ok())
        return removed;
    // The legacy copy has to go as well, or the next _read would find the store empty and bring
    // the old list back.
    const QString legacyKey = QString::fromLatin1(kLegacyPreferenceKey);
    if (_preferences.contains(legacyKey) && !_preferences.remove(legacyKey))
        return Result<void>::failure(QStringLiteral("preferences_write_failed"),
                                     QStringLiteral("The legacy trusted device list could not be removed."));
    return Result<void>::success();
}

} // namespace lumadrop
