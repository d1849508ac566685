#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace lumadrop {

// A peer heard by discovery. Replaced whole on every announcement; a device is known by its name at
// its address, so equality and hash ignore the other fields.
struct LocalDevice {
    static constexpr int kDefaultPort = 53318;

    QString name;
    QString ip;
    int port = kDefaultPort;
    int color = 0;
    QString platform = QStringLiteral("unknown");
    QString version = QStringLiteral("1.0.0");
    QDateTime lastSeen;
    std::optional<QString> fingerprint; // as announced; a device without one cannot be sent to

    bool operator==(const LocalDevice& other) const { return name == other.name && ip == other.ip; }

    QString toString() const {
        return QStringLiteral("LocalDevice(") + name + QStringLiteral(" @ ") + ip + QLatin1Char(':') +
               QString::number(port) + QLatin1Char(')');
    }
};

inline size_t qHash(const LocalDevice& device, size_t seed = 0) {
    return qHashMulti(seed, device.name, device.ip);
}

} // namespace lumadrop
