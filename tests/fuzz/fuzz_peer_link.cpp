// A peer link as pasted or scanned from a QR code, and the send target that may hold one.
#include "FuzzCheck.h"

#include "discovery/SendTargetResolver.h"
#include "identity/PeerLink.h"

using namespace lumadrop;

namespace {

// Reads one text as a peer link and as a send target, each twice to compare the answers. A parsed
// link must also keep its address and port ranges and survive encoding. Targets are compared by
// content when both parsed, by error when both failed, and a mixed pair counts as different.
bool sameTarget(const Result<SendTarget>& a, const Result<SendTarget>& b) {
    if (a.ok() != b.ok())
        return false;
    if (!a.ok())
        return a.error() == b.error();
    return a->kind == b->kind && a->text == b->text && a->link == b->link;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Malformed bytes become replacement characters instead of a failure, so each input yields a
    // text to parse.
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const Result<PeerLink> link = PeerLink::parse(text);
    const Result<PeerLink> again = PeerLink::parse(text);
    // Success is compared first, so the conditional then reads two links or two errors, never one
    // of each.
    fuzz::check(link.ok() == again.ok() && (link.ok() ? *link == *again : link.error() == again.error()),
                "parsing is deterministic");
    if (link) {
        fuzz::check(link->addresses.size() >= 1 && link->addresses.size() <= PeerLink::kMaxAddresses,
                    "a link lists 1 to 4 addresses");
        fuzz::check(link->port >= 1 && link->port <= 65535, "the port is one a device can listen on");
        const Result<PeerLink> reread = PeerLink::parse(link->encode());
        fuzz::check(reread.ok() && *reread == *link, "a link survives encode and parse");
    }

    const Result<SendTarget> target = SendTargetResolver::parse(text);
    fuzz::check(sameTarget(target, SendTargetResolver::parse(text)), "target parsing is deterministic");
    if (target && target->kind == SendTarget::Kind::link)
        fuzz::check(target->link.has_value(), "a link target carries its link");
    return 0;
}
