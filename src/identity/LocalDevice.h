#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumadrop {

// A peer heard by discovery. Identity is its name and address alone: a record with new values for
// the other fields is the same device.
struct LocalDevice {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString ip MEMBER ip CONSTANT)
    Q_PROPERTY(int port MEMBER port CONSTANT)
    Q_PROPERTY(int color MEMBER color CONSTANT)
    Q_PROPERTY(QString platform MEMBER platform CONSTANT)
    Q_PROPERTY(QString version MEMBER version CONSTANT)
    Q_PROPERTY(QDateTime lastSeen MEMBER lastSeen CONSTANT)
    // Empty until the device's certificate is known.
    Q_PROPERTY(QString fingerprint READ fingerprintText CONSTANT)

public:
    QString name;
    QString ip;
    int port = 0;
    int color = 0;
    QString platform;
    QString version;
    QDateTime lastSeen; // local time
    std::optional<QString> fingerprint;
    QStringList features; // what it announced beyond the base protocol (PeerFeatures)

    bool operator==(const LocalDevice& other) const { return name == other.name && ip == other.ip; }
    // Every field equal, for state values that must notice any change.
    bool hasSameFields(const LocalDevice& other) const;
    QString fingerprintText() const { return fingerprint.value_or(QString()); }

    // "LocalDevice(NAME @ IP:PORT)"
    QString toString() const;
    // Every field, for machine-readable listings: lastSeen as ISO 8601 UTC, fingerprint null when absent.
    Json toJson() const;
};

inline size_t qHash(const LocalDevice& device, size_t seed = 0) { return qHashMulti(seed, device.name, device.ip); }

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::LocalDevice)
