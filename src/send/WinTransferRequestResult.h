#pragma once

#include "send/WinTransferOutcome.h"

#include <QString>

#include <optional>

namespace lumadrop {

// How asking one device ended. transferId is set whenever the receiver had issued one; message
// (English) explains an error.
struct WinTransferRequestResult {
    WinTransferOutcome outcome = WinTransferOutcome::error;
    std::optional<QString> transferId;
    std::optional<QString> message;

    bool operator==(const WinTransferRequestResult&) const = default;
};

} // namespace lumadrop
