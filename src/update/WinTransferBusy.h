#pragma once

namespace lumadrop {

class WinReceiveState;
struct WinSendBatchState;

// A send batch runs, or a request waits for an answer, or files are arriving: installing an update now
// would cut a transfer off.
bool winTransferBusy(const WinSendBatchState& send, const WinReceiveState& receive);

} // namespace lumadrop
