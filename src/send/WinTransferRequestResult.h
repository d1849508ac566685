#pragma once

#include "send/WinSendFailure.h"
#include "send/WinTransferOutcome.h"

#include <QList>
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
    // Accepted with folders: files are uploaded by their paths, and present lists the manifest entries the
    // receiver already holds, which are not sent.
    bool tree = false;
    QList<int> present;

    bool operator==(const WinTransferRequestResult&) const = default;
};

} // namespace lumadrop
