/*
 * Joins a device's name and fingerprint into one string and splits it again, keeping that string
 * as the storage key.
 */
#include "receive/KnownDevice.h"

namespace lumadrop {

namespace {
constexpr QChar kSeparator(u'\0');
}

QString knownDeviceEntry(const QString& name, const QString& fingerprint) { return name + kSeparator + fingerprint; }

KnownDevice::KnownDevice(QString name, QString fingerprint)
    : _name(std::move(name))
    , _fingerprint(std::move(fingerprint))
    , _storageKey(knownDeviceEntry(_name, _fingerprint)) {}

KnownDevice::KnownDevice(QString name, QString fingerprint, QString storageKey)
    : _name(std::move(name))
    , _fingerprint(std::move(fingerprint))
    , _storageKey(std::move(storageKey)) {}

KnownDevice KnownDevice::fromEntry(const QString& entry) {
    const qsizetype separator = entry.indexOf(kSeparator);
    // Rebuilding the key from the parts would append a separator: "Phone" would become "Phone"
    // plus U+0000 and no longer match its entry on removal.
    if (separator < 0)
        return KnownDevice(entry, QString(), entry);
    return KnownDevice(entry.left(separator), entry.mid(separator + 1), entry);
}

} // namespace lumadrop
