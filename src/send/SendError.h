#pragma once

#include "send/WinSendFailure.h"

#include <QString>

namespace lumadrop {

// How a send client failed: the kind the batch acts on, and the English text that explains it.
struct SendError {
    WinSendFailure kind = WinSendFailure::Other;
    QString message;

    bool operator==(const SendError&) const = default;
};

} // namespace lumadrop
