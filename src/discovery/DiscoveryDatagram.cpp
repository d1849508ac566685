/*
 * Converts an announcement to compact JSON for sending and turns received bytes back into one,
 * refusing what does not fit. Decoding puts the cheap checks first: size, then parsing under a
 * depth limit, then the type, then the members one by one. The typed readers leave their output
 * untouched when a member is absent, so decode sets each default first and then reads over it.
 */
#include "discovery/DiscoveryDatagram.h"

#include "core/Json.h"
#include "discovery/DiscoveryLimits.h"
#include "identity/DeviceNameUtils.h"
#include "identity/PeerFeatures.h"
#include "protocol/ProtocolPorts.h"

#include <algorithm>

namespace lumadrop {

namespace {

using namespace DiscoveryLimits;

// A present member must have the expected type, else the datagram is dropped.
enum class Read { Absent, Ok, WrongType };

Read readString(const Json& object, const char* key, QString& out) {
    const auto it = object.find(key);
    if (it == object.end())
        return Read::Absent;
    if (!it->is_string())
        return Read::WrongType;
    out = QString::fromStdString(it->get<std::string>());
    return Read::Ok;
}

// Accepts JSON integers only, so 5.0 and "5" are both the wrong type. Saturating matters to the
// caller: a colour of 2^64-1 would wrap to -1 and clamp to the lowest index, but saturated it
// clamps to the highest.
Read readInteger(const Json& object, const char* key, qint64& out) {
    const auto it = object.find(key);
    if (it == object.end())
        return Read::Absent;
    if (!it->is_number_integer())
        return Read::WrongType;
    // nlohmann keeps large positive integers unsigned; they saturate rather than wrap.
    if (it->is_number_unsigned())
        out = qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), std::uint64_t(INT64_MAX)));
    else
        out = it->get<std::int64_t>();
    return Read::Ok;
}

} // namespace

QByteArray DiscoveryDatagram::encode(const DiscoveryAnnouncement& announcement) {
    Json datagram = Json::object();
    datagram["type"] = kDatagramType;
    datagram["name"] = announcement.name.toStdString();
    datagram["color"] = announcement.color;
    datagram["port"] = announcement.port;
    datagram["fingerprint"] = announcement.fingerprint.value_or(QString()).toStdString();
    datagram["version"] = announcement.version.toStdString();
    datagram["platform"] = announcement.platform.toStdString();
    if (announcement.direct)
        datagram["direct"] = true;
    if (!announcement.features.isEmpty()) {
        Json features = Json::array();
        for (const QString& feature : announcement.features)
            features.push_back(feature.toStdString());
        datagram["features"] = std::move(features);
    }
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
    const std::string text = datagram.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<DiscoveryAnnouncement> DiscoveryDatagram::decode(const QByteArray& datagram) {
    if (datagram.size() > kMaxDatagramBytes)
        return std::nullopt;
    const Result<Json> parsed =
        JsonParser::parse(std::string_view(datagram.constData(), std::size_t(datagram.size())), kMaxDatagramJsonDepth);
    if (!parsed.ok() || !parsed->is_object())
        return std::nullopt;
    const Json& object = parsed.value();
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string() || type->get<std::string>() != kDatagramType)
        return std::nullopt;

    DiscoveryAnnouncement read;
    if (readString(object, "name", read.name) == Read::WrongType)
        return std::nullopt;
    // Trimming comes before the empty check, so a name of blanks counts as none. An absent name
    // leaves the string empty and is refused here as well.
    read.name = read.name.trimmed();
    if (read.name.isEmpty())
        return std::nullopt;

    // An absent port means the default transfer port, while a present one out of range refuses the
    // whole datagram.
    qint64 port = ProtocolPorts::kTransferPort;
    if (readInteger(object, "port", port) == Read::WrongType || port < ProtocolPorts::kMinPeerPort ||
        port > ProtocolPorts::kMaxPeerPort)
        return std::nullopt;
    read.port = int(port);
    if (readInteger(object, "color", read.color) == Read::WrongType)
        return std::nullopt;
    // Unlike the port, a colour out of range is repaired: -2 becomes 0 and 9 becomes 3. An absent
    // colour keeps the default 0.
    read.color = std::clamp<qint64>(read.color, 0, DeviceNameUtils::kColorCount - 1);
    read.platform = QString::fromLatin1(kUnknownPlatform);
    if (readString(object, "platform", read.platform) == Read::WrongType)
        return std::nullopt;
    read.version = QString::fromLatin1(kVersion);
    if (readString(object, "version", read.version) == Read::WrongType)
        return std::nullopt;
    QString fingerprint;
    const Read fingerprintRead = readString(object, "fingerprint", fingerprint);
    if (fingerprintRead == Read::WrongType)
        return std::nullopt;
    // Keeps an absent fingerprint (none) apart from one sent as "", which is what encode writes
    // for a device without one.
    if (fingerprintRead == Read::Ok)
        read.fingerprint = fingerprint;
    // Only the JSON value true asks for direct announcements; anything else is ignored, not refused.
    const auto direct = object.find("direct");
    read.direct = direct != object.end() && direct->is_boolean() && direct->get<bool>();
    // A member of another shape is a future peer's business: ignored, like an unknown member.
    const auto features = object.find("features");
    if (features != object.end() && features->is_array()) {
        QStringList names;
        // Entries are judged singly: from ["a", 7, "b"] only a and b are passed on, and the 7 does
        // not refuse the datagram.
        for (const Json& name : *features) {
            if (name.is_string())
                names << QString::fromStdString(name.get<std::string>());
        }
        read.features = PeerFeatures::read(names);
    }
    return read;
}

} // namespace lumadrop
