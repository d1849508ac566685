/*
 * Combines both sides' state as it stands at the call; nothing is cached, so ask again before
 * acting.
 */
#include "update/WinTransferBusy.h"

#include "receive/WinReceiveState.h"
#include "send/WinSendBatchState.h"

namespace lumadrop {

bool winTransferBusy(const WinSendBatchState& send, const WinReceiveState& receive) {
    return send.isRunning() || receive.phase() == WinReceivePhase::Receiving ||
           receive.phase() == WinReceivePhase::PendingRequest;
}

} // namespace lumadrop
