#pragma once

#include "protocol/TransferFileInfo.h"

#include <QList>

#include <memory>
#include <optional>

namespace lumadrop {

// One admitted transfer request, waiting for (or holding) the user's decision.
class WinIncomingTransferRequest {
public:
    enum class Decision { Undecided, Accepted, Declined };

    QString transferId;
    QString senderName;
    int senderColor = 0;
    QList<TransferFileInfo> files;
    QString senderAddress;
    QString senderFingerprint;
    std::optional<QString> transferKind;
    qint64 receivedAtMs = 0; // UTC

    Decision decision() const { return _decision; }
    qint64 totalSize() const;

    void accept();
    void decline();
    // Declines even an accepted request: the server could not open its session.
    void declineForCapacity() { _decision = Decision::Declined; }

private:
    Decision _decision = Decision::Undecided;
};

using IncomingRequestPtr = std::shared_ptr<WinIncomingTransferRequest>;

} // namespace lumadrop
