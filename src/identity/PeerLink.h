#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace lumadrop {

// What a device publishes about itself in a link (shown as a QR code), enough to reach it without
// broadcast: lumadrop://peer?v=1&n=NAME&c=COLOUR&p=PORT&o=PLATFORM&f=FINGERPRINT&a=ADDRESSES
struct PeerLink {
    static inline const QString kFormatVersion = QStringLiteral("1");
    static constexpr int kMaxAddresses = 4;
    // Bounds on what a parsed link may carry, so a hostile text stays small.
    static constexpr qsizetype kMaxLinkLength = 4096;
    static constexpr qsizetype kMaxNameLength = 256;
    // A platform is a short word ("windows", "linux"); bounded so that a parsed link, once encoded again
    // (percent-encoding can triple it), still fits kMaxLinkLength.
    static constexpr qsizetype kMaxPlatformLength = 32;

    QString name;
    qint64 colorIndex = 0;
    int port = 0;
    QString platform;
    QString fingerprint; // colon-separated upper-case hex pairs
    QStringList addresses;
    QStringList features; // optional "e": comma-separated PeerFeatures names, left out when empty

    QString encode() const;

    // Strict inverse of encode(): version 1, every member present once, a 64-digit hex fingerprint
    // (returned in colon form), 1 to 4 dotted IPv4 addresses, port 1 to 65535; "e" at most once, its
    // ill-formed names dropped. Members unknown to version 1 are ignored. Error "invalid_peer_link" with a
    // message saying what is wrong.
    static Result<PeerLink> parse(const QString& text);

    // At most four addresses for a link: loopback and link-local dropped, then private ranges first
    // (192.168/16, 10/8, 172.16/12), input order kept within a rank.
    static QStringList rankAddresses(const QStringList& addresses);

    bool operator==(const PeerLink&) const = default;
};

} // namespace lumadrop
