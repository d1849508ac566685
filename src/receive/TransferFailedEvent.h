#pragma once

#include <QString>

namespace lumadrop {

// An accepted transfer that this device could not store; everything of it was undone.
struct TransferFailedEvent {
    enum class Reason { StorageFull, CannotWrite };

    QString transferId;
    Reason reason = Reason::CannotWrite;
    QString detail; // what the file system said, for logs and the command line
};

} // namespace lumadrop
