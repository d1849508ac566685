/*
 * Turns text into a target and matches it against the devices heard. parse tries a link first,
 * then an IPv4 address, and takes whatever is left as a name. resolve answers a link from the
 * link's own contents; for the other kinds it filters the heard list and passes the matches to
 * decide, which groups them by fingerprint and settles on a device only when a single one stands
 * out.
 */
#include "discovery/SendTargetResolver.h"

#include <QHostAddress>

namespace lumadrop {

namespace {

const QString kLinkPrefix = QStringLiteral("lumadrop://");

// Candidates that share a fingerprint are one device heard more than once (two interfaces, say).
TargetResolution decide(const QList<LocalDevice>& matches,
                        const SendTargetResolver::RememberedFingerprint& remembered) {
    TargetResolution resolution;
    if (matches.isEmpty())
        return resolution;
    QList<LocalDevice> identities;
    for (const LocalDevice& device : matches) {
        const QString key = device.fingerprint.value_or(QString());
        const bool seen = std::any_of(identities.cbegin(), identities.cend(), [&key](const LocalDevice& other) {
            return other.fingerprint.value_or(QString()) == key;
        });
        // The first device heard represents its fingerprint: A, B, then A at another address gives
        // [A, B], with A's first address kept.
        if (!seen)
            identities.append(device);
    }
    if (identities.size() == 1) {
        resolution.outcome = TargetResolution::Outcome::resolved;
        resolution.device = identities.first();
        return resolution;
    }
    QList<LocalDevice> known;
    for (const LocalDevice& device : std::as_const(identities)) {
        // An empty fingerprint identifies nobody, so it is never looked up, and without a callback
        // no device counts as remembered. If only B of A, B and C is remembered, B is chosen; if
        // none or two are, the name stays ambiguous.
        if (device.fingerprint && !device.fingerprint->isEmpty() && remembered && remembered(*device.fingerprint))
            known.append(device);
    }
    if (known.size() == 1) {
        resolution.outcome = TargetResolution::Outcome::resolved;
        resolution.device = known.first();
        return resolution;
    }
    resolution.outcome = TargetResolution::Outcome::ambiguous;
    resolution.candidates = identities;
    return resolution;
}

} // namespace

Result<SendTarget> SendTargetResolver::parse(const QString& text) {
    SendTarget target;
    target.text = text.trimmed();
    if (target.text.isEmpty())
        return Result<SendTarget>::failure("empty_target", "No device name, address or peer link was given.");
    if (target.text.startsWith(kLinkPrefix, Qt::CaseInsensitive)) {
        Result<PeerLink> link = PeerLink::parse(target.text);
        if (!link.ok())
            return link.error();
        target.kind = SendTarget::Kind::link;
        target.link = link.value();
        return target;
    }
    // QHostAddress parses literals only and looks nothing up. Text that is no address, and an IPv6
    // literal too, falls through and becomes a name.
    const QHostAddress address(target.text);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        target.kind = SendTarget::Kind::address;
        // The canonical form is needed because resolve compares addresses as strings, and
        // WinDiscoveryService stores them in the same toString form.
        target.text = address.toString();
        return target;
    }
    target.kind = SendTarget::Kind::name;
    return target;
}

TargetResolution SendTargetResolver::resolve(const SendTarget& target, const QList<LocalDevice>& heard,
                                             const RememberedFingerprint& remembered, const QDateTime& now) {
    if (target.kind == SendTarget::Kind::link) {
        TargetResolution resolution;
        resolution.outcome = TargetResolution::Outcome::resolved;
        // The link is dereferenced without a check: parse fills it whenever it sets this kind, and
        // a target built elsewhere must do the same.
        resolution.device = deviceFromLink(*target.link, now);
        return resolution;
    }
    QList<LocalDevice> matches;
    for (const LocalDevice& device : heard) {
        const bool match = target.kind == SendTarget::Kind::address
                               ? device.ip == target.text
                               : device.name.compare(target.text, Qt::CaseInsensitive) == 0;
        if (match)
            matches.append(device);
    }
    return decide(matches, remembered);
}

LocalDevice SendTargetResolver::deviceFromLink(const PeerLink& link, const QDateTime& now) {
    LocalDevice device;
    device.name = link.name;
    // value(0) gives an empty string for a link without addresses, where first() would need a
    // non-empty list.
    device.ip = link.addresses.value(0);
    device.port = link.port;
    device.color = int(link.colorIndex);
    device.platform = link.platform;
    device.fingerprint = link.fingerprint;
    device.features = link.features;
    device.lastSeen = now;
    return device;
}

QString SendTargetResolver::shortFingerprint(const std::optional<QString>& fingerprint) {
    if (!fingerprint || fingerprint->isEmpty())
        return QStringLiteral("-");
    const QStringList groups = fingerprint->split(QLatin1Char(':'));
    // With eight groups or fewer the fingerprint is returned whole; of 32, the first eight are
    // shown, followed by ":…".
    if (groups.size() <= kShownFingerprintGroups)
        return *fingerprint;
    return groups.mid(0, kShownFingerprintGroups).join(QLatin1Char(':')) + QStringLiteral(":…");
}

} // namespace lumadrop
