#pragma once

#include "send/WinSendFailure.h"
#include "send/WinTransferOutcome.h"

#include <QString>

#include <optional>

namespace lumadrop {

// How asking one device ended. transferId is set whenever the receiver had issued one; message
// (English) explains an error and failure is its kind.
struct WinTransferRequestResult {
    WinTransferOutcome outcome = WinTransferOutcome::error;
    std::optional<QString> transferId;
    std::optional<QString> message;
    std::optional<WinSendFailure> failure;

    bool operator==(const WinTransferRequestResult&) const = default;
};

} // namespace lumadrop
