#pragma once

#include "core/Result.h"
#include "identity/LocalDevice.h"
#include "identity/PeerLink.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lumadrop {

// Where a send should go, as a user named it: a peer link, an IPv4 address, or a device name.
struct SendTarget {
    enum class Kind { link, address, name };

    Kind kind = Kind::name;
    QString text; // as given, trimmed; an address in its canonical dotted form
    std::optional<PeerLink> link;
};

struct TargetResolution {
    enum class Outcome { resolved, notFound, ambiguous };

    Outcome outcome = Outcome::notFound;
    std::optional<LocalDevice> device;
    // When ambiguous: one device per distinct identity, in the order they were heard.
    QList<LocalDevice> candidates;
};

// Turns a target into the device to send to, so that no other device can take its place: a link is
// the device it describes; an address is the device heard from exactly that address; a name may be
// decided only once the whole discovery window has passed, because anyone can announce any name.
// Devices under one name (case-insensitive) with different fingerprints are ambiguous, unless exactly
// one of those fingerprints belongs to a remembered device.
class SendTargetResolver {
public:
    using RememberedFingerprint = std::function<bool(const QString& fingerprint)>;

    // Fingerprint groups shown for each candidate of an ambiguous name (of the 32).
    static constexpr int kShownFingerprintGroups = 8;

    // Errors: "empty_target", or the link's "invalid_peer_link".
    static Result<SendTarget> parse(const QString& text);
    // Names wait for the end of the discovery window; links and addresses do not.
    static bool waitsForWindow(const SendTarget& target) { return target.kind == SendTarget::Kind::name; }
    static TargetResolution resolve(const SendTarget& target, const QList<LocalDevice>& heard,
                                    const RememberedFingerprint& remembered, const QDateTime& now);
    // The device a link describes, reached at its first (best-ranked) address.
    static LocalDevice deviceFromLink(const PeerLink& link, const QDateTime& now);
    // The first fingerprint groups, "3F:A0:7C:…", to tell candidates apart; "-" without a fingerprint.
    static QString shortFingerprint(const std::optional<QString>& fingerprint);
};

} // namespace lumadrop
