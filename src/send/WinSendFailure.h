#pragma once

namespace lumadrop {

// Why a device of a send batch did not get the files, in the words the screens use.
enum class WinSendFailure {
    declined,
    noResponse,
    fileChanged,
    notReachable,
    timedOut,
    secureFailed,
    network,
    stillConnecting,
    storageFull,
    cancelledByDevice,
    receiverStopped,
    other,
};

} // namespace lumadrop
