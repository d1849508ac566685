#pragma once

#include <QtGlobal>

namespace lumadrop::ProtocolPorts {

// Announcements are sent to and received on this UDP port.
inline constexpr quint16 kDiscoveryPort = 53317;
// The HTTPS transfer server; announced in every discovery datagram.
inline constexpr quint16 kTransferPort = 53318;
// A transfer port a peer announces must lie in this range: below it sit the system's services
// (ssh, smtp, …), which a forged datagram must not be able to point senders at.
inline constexpr int kMinPeerPort = 1024;
inline constexpr int kMaxPeerPort = 65535;

} // namespace lumadrop::ProtocolPorts
