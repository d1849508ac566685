/*
 * Adds up the announced size and records the decision. The first accept or decline counts, and
 * later calls to either change nothing.
 */
#include "receive/WinIncomingTransferRequest.h"

namespace lumadrop {

qint64 WinIncomingTransferRequest::totalSize() const {
    // For a paged tree, files may hold the first page alone.
    if (pages)
        return pages->bytes;
    qint64 total = 0;
    for (const TransferFileInfo& file : files)
        total += file.size;
    return total;
}

void WinIncomingTransferRequest::accept() {
    if (_decision == Decision::Undecided)
        _decision = Decision::Accepted;
}

void WinIncomingTransferRequest::decline() {
    if (_decision == Decision::Undecided)
        _decision = Decision::Declined;
}

} // namespace lumadrop
