#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumadrop {

// One discovery announcement: what a device sends about itself, and what a receiver reads from it
// once defaults and checks are applied.
struct DiscoveryAnnouncement {
    QString name;
    qint64 color = 0; // sent unclamped; read clamped to 0..3
    int port = 0;
    std::optional<QString> fingerprint; // none when a received datagram has no such member
    QString version;
    QString platform;
    bool direct = false;
    QStringList features; // what the device speaks beyond the base protocol (PeerFeatures)

    bool operator==(const DiscoveryAnnouncement&) const = default;
};

// The discovery datagram: one JSON object in UTF-8, members in a fixed order, no spaces.
class DiscoveryDatagram {
public:
    // The fingerprint goes out as "" while there is none; "direct" only when set, "features" only when
    // there are any.
    static QByteArray encode(const DiscoveryAnnouncement& announcement);
    // The announcement as a receiver reads it, or none when the datagram is to be ignored: not a
    // JSON object of the right type, no name, a member of the wrong type, or a transfer port outside
    // the range peers may announce.
    static std::optional<DiscoveryAnnouncement> decode(const QByteArray& datagram);
};

} // namespace lumadrop
