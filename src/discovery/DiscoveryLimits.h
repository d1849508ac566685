#pragma once

#include <QtGlobal>

#include <chrono>

namespace lumadrop::DiscoveryLimits {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kAnnounceInterval = 2s;
inline constexpr std::chrono::milliseconds kCleanupInterval = 3s;
// A device is dropped once its last announcement is this many whole seconds old.
inline constexpr qint64 kExpirySeconds = 10;
// Pause before falling back to a system-chosen port when the discovery port cannot be bound.
inline constexpr std::chrono::milliseconds kBindRetryDelay = 500ms;
// Addresses announced to by unicast besides the broadcasts. One is dropped as a device is, once the
// last datagram from it is kExpirySeconds whole seconds old: a peer that still wants it keeps asking
// every two seconds, and forged or departed addresses cannot hold a place. When all places are held
// by addresses still heard, a new one is refused rather than pushing one of them out.
inline constexpr int kMaxDirectAddresses = 10;

// Limits that keep forged or oversized datagrams from exhausting memory or the device list: a
// datagram larger than this is dropped unread, one nested deeper is dropped unparsed, and new
// devices beyond the cap are ignored until others expire.
inline constexpr qint64 kMaxDatagramBytes = 8 * 1024;
inline constexpr int kMaxDatagramJsonDepth = 4;
inline constexpr int kMaxDevices = 256;
// Datagrams handled per socket wake-up before the event loop gets a turn.
inline constexpr int kMaxDatagramsPerWake = 64;

inline constexpr char kDatagramType[] = "LUMADROP_DISCOVER";
inline constexpr char kVersion[] = "1.0.0";
inline constexpr char kPlatform[] = "windows";
inline constexpr char kUnknownPlatform[] = "unknown";

} // namespace lumadrop::DiscoveryLimits
