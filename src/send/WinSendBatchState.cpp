/*
 * Answers questions about a batch by scanning its device list afresh on each call, so the answers
 * follow the current phases without any stored counters.
 */
#include "send/WinSendBatchState.h"

#include "core/VariantLists.h"

#include <algorithm>

namespace lumadrop {

// An empty batch is not finished, although all_of alone would say so.
bool WinSendBatchState::isFinished() const {
    return !sends.isEmpty() &&
           std::all_of(sends.begin(), sends.end(), [](const WinDeviceSend& send) { return send.isFinal(); });
}

int WinSendBatchState::sentCount() const {
    return int(std::count_if(sends.begin(), sends.end(),
                             [](const WinDeviceSend& send) { return send.phase == WinDeviceSendPhase::Sent; }));
}

std::optional<WinDeviceSend> WinSendBatchState::transferFor(const QString& ip) const {
    for (const WinDeviceSend& send : sends) {
        if (send.device.ip == ip)
            return send;
    }
    return std::nullopt;
}

QVariantList WinSendBatchState::sendList() const { return VariantLists::of(sends); }

} // namespace lumadrop
