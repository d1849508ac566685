#pragma once

#include <QObject>

namespace lumadrop {

// Why a device of a send batch did not get the files, in the words the screens use.
namespace WinSendFailureEnum {
Q_NAMESPACE
enum class WinSendFailure {
    Declined,
    NoResponse,
    FileChanged,
    NotReachable,
    TimedOut,
    SecureFailed,
    Network,
    StillConnecting,
    StorageFull,
    ReceiverCannotSave,
    CancelledByDevice,
    ReceiverStopped,
    Other,
};
Q_ENUM_NS(WinSendFailure)
} // namespace WinSendFailureEnum
using WinSendFailureEnum::WinSendFailure;

} // namespace lumadrop
