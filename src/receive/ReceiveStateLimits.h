#pragma once

#include <chrono>

namespace lumadrop::ReceiveStateLimits {

using namespace std::chrono_literals;

// The user has this many countdown ticks to answer a request before it is declined.
inline constexpr int kAcceptanceSeconds = 120;
inline constexpr std::chrono::milliseconds kCountdownTick = 1s;

// Writes keep more entries than reads use, so a list written by a newer build survives a read here.
inline constexpr int kMaxKnownDevicesWritten = 100;
inline constexpr int kMaxKnownDevicesRead = 50;

inline constexpr double kBytesPerMebibyte = 1048576.0;

} // namespace lumadrop::ReceiveStateLimits
