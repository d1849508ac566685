// A discovery datagram as any host on the network can send it.
#include "FuzzCheck.h"

#include "discovery/DiscoveryDatagram.h"
#include "discovery/DiscoveryLimits.h"

using namespace lumadrop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray datagram = fuzz::bytesOf(data, size);
    const std::optional<DiscoveryAnnouncement> read = DiscoveryDatagram::decode(datagram);
    fuzz::check(DiscoveryDatagram::decode(datagram) == read, "decoding is deterministic");
    if (!read)
        return 0;
    fuzz::check(!read->name.isEmpty() && read->name == read->name.trimmed(), "a name is there, trimmed");
    fuzz::check(read->color >= 0 && read->color <= 3, "the colour is clamped");
    // What this device would announce from it reads back the same (an absent fingerprint goes out as "").
    DiscoveryAnnouncement expected = *read;
    expected.fingerprint = read->fingerprint.value_or(QString());
    const QByteArray sent = DiscoveryDatagram::encode(*read);
    if (sent.size() <= DiscoveryLimits::kMaxDatagramBytes)
        fuzz::check(DiscoveryDatagram::decode(sent) == expected, "an announcement survives encode and decode");
    return 0;
}
