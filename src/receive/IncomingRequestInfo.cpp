#include "receive/IncomingRequestInfo.h"

#include "core/VariantLists.h"
#include "receive/WinIncomingTransferRequest.h"

namespace lumadrop {

IncomingRequestInfo IncomingRequestInfo::of(const WinIncomingTransferRequest& request) {
    return {request.transferId,    request.senderName,        request.senderColor,  request.files,
            request.senderAddress, request.senderFingerprint, request.transferKind, request.receivedAtMs};
}

qint64 IncomingRequestInfo::totalSize() const {
    qint64 total = 0;
    for (const TransferFileInfo& file : files)
        total += file.size;
    return total;
}

QVariantList IncomingRequestInfo::fileList() const { return VariantLists::of(files); }

} // namespace lumadrop
