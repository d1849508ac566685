#include "receive/IncomingRequestInfo.h"

#include "core/VariantLists.h"
#include "receive/WinIncomingTransferRequest.h"

namespace lumadrop {

IncomingRequestInfo IncomingRequestInfo::of(const WinIncomingTransferRequest& request) {
    return {request.transferId,
            request.senderName,
            request.senderColor,
            request.files,
            request.senderAddress,
            request.senderFingerprint,
            request.transferKind,
            request.receivedAtMs,
            request.fileCount(),
            request.totalSize(),
            int(request.pages ? request.pages->folders : request.folders.size())};
}

qint64 IncomingRequestInfo::totalSize() const {
    if (announcedBytes >= 0)
        return announcedBytes;
    qint64 total = 0;
    for (const TransferFileInfo& file : files)
        total += file.size;
    return total;
}

QVariantList IncomingRequestInfo::fileList() const { return VariantLists::of(files); }

} // namespace lumadrop
