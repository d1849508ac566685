#pragma once

#include <QObject>
#include <QString>

namespace lumadrop {

// The stored form of a trusted device: its name, U+0000, its certificate fingerprint.
QString knownDeviceEntry(const QString& name, const QString& fingerprint);

// A trusted device as listed in the settings.
class KnownDevice {
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString fingerprint READ fingerprint CONSTANT)

public:
    KnownDevice() = default;
    KnownDevice(QString name, QString fingerprint);
    // Splits at the first U+0000; without one, the whole entry is the name and the fingerprint is "".
    static KnownDevice fromEntry(const QString& entry);

    const QString& name() const { return _name; }
    const QString& fingerprint() const { return _fingerprint; }
    // Exactly the stored entry, so that an entry without a separator can be removed too.
    const QString& storageKey() const { return _storageKey; }

    bool operator==(const KnownDevice&) const = default;

private:
    KnownDevice(QString name, QString fingerprint, QString storageKey);

    QString _name;
    QString _fingerprint;
    QString _storageKey;
};

} // namespace lumadrop
