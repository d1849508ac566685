#include "identity/LocalDevice.h"

namespace lumadrop {

bool LocalDevice::hasSameFields(const LocalDevice& other) const {
    return name == other.name && ip == other.ip && port == other.port && color == other.color &&
           platform == other.platform && version == other.version && lastSeen == other.lastSeen &&
           fingerprint == other.fingerprint;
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
    json["lastSeen"] = lastSeen.toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (fingerprint)
        json["fingerprint"] = fingerprint->toStdString();
    else
        json["fingerprint"] = nullptr;
    return json;
}

} // namespace lumadrop
