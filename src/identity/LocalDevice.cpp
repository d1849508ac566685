/*
 * Compares and renders a peer's record. hasSameFields() goes beyond operator==, which stops at
 * name and address, so a peer heard again is equal by operator== yet differs here once lastSeen
 * moves on. The two renderings only read the fields.
 */
#include "identity/LocalDevice.h"

namespace lumadrop {

bool LocalDevice::hasSameFields(const LocalDevice& other) const {
    return name == other.name && ip == other.ip && port == other.port && color == other.color &&
           platform == other.platform && version == other.version && lastSeen == other.lastSeen &&
           fingerprint == other.fingerprint && features == other.features;
}

QString LocalDevice::toString() const {
    return QStringLiteral("LocalDevice(") + name + QStringLiteral(" @ ") + ip + QLatin1Char(':') +
           QString::number(port) + QLatin1Char(')');
}

Json LocalDevice::toJson() const {
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["ip"] = ip.toStdString();
    json["port"] = port;
    json["color"] = color;
    json["platform"] = platform.toStdString();
    json["version"] = version.toStdString();
    // Held in local time, so it is converted first: 14:00 at UTC+2 is written as 12:00 with a
    // trailing Z, and listings from devices in different zones compare directly.
    json["lastSeen"] = lastSeen.toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (fingerprint)
        json["fingerprint"] = fingerprint->toStdString();
    else
        json["fingerprint"] = nullptr;
    // Only when announced, so listings of peers without extensions read as before.
    if (!features.isEmpty()) {
        Json list = Json::array();
        for (const QString& feature : features)
            list.push_back(feature.toStdString());
        json["features"] = std::move(list);
    }
    return json;
}

} // namespace lumadrop
