#pragma once

namespace lumadrop {

// Where one device of a send batch is; the last three never change again.
enum class WinDeviceSendPhase { preparing, waiting, sending, sent, failed, cancelled };

inline bool isFinalPhase(WinDeviceSendPhase phase) {
    return phase == WinDeviceSendPhase::sent || phase == WinDeviceSendPhase::failed ||
           phase == WinDeviceSendPhase::cancelled;
}

} // namespace lumadrop
