#pragma once

#include <QObject>

namespace lumadrop {

// Where one device of a send batch is; the last three never change again.
namespace WinDeviceSendPhaseEnum {
Q_NAMESPACE
enum class WinDeviceSendPhase { Preparing, Waiting, Sending, Sent, Failed, Cancelled };
Q_ENUM_NS(WinDeviceSendPhase)
} // namespace WinDeviceSendPhaseEnum
using WinDeviceSendPhaseEnum::WinDeviceSendPhase;

inline bool isFinalPhase(WinDeviceSendPhase phase) {
    return phase == WinDeviceSendPhase::Sent || phase == WinDeviceSendPhase::Failed ||
           phase == WinDeviceSendPhase::Cancelled;
}

} // namespace lumadrop
