/*
 * Turns an incoming transfer request into a value of its own, with the counts and top-level names
 * worked out once in of(), and gives its total size and file list on demand.
 */
#include "receive/IncomingRequestInfo.h"

#include "core/VariantLists.h"
#include "receive/WinIncomingTransferRequest.h"

namespace lumadrop {

namespace {

// Folders come first, then files with a path, each root once: folder "a/b" with files "a/c.txt"
// and "d/e.txt" gives "a", "d". A path without a slash is its own root.
QStringList rootsOf(const WinIncomingTransferRequest& request) {
    QStringList roots;
    const auto add = [&roots](const QString& path) {
        const QString root = path.left(path.indexOf(u'/'));
        if (!roots.contains(root))
            roots.append(root);
    };
    for (const QString& folder : request.folders)
        add(folder);
    for (const TransferFileInfo& file : request.files) {
        if (file.path)
            add(*file.path);
    }
    return roots;
}

} // namespace

IncomingRequestInfo IncomingRequestInfo::of(const WinIncomingTransferRequest& request) {
    // Filled by position, so the order must match the struct's fields. A paged request takes its
    // folder count from the pages.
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
            int(request.pages ? request.pages->folders : request.folders.size()),
            rootsOf(request)};
}

qint64 IncomingRequestInfo::totalSize() const {
    // A negative value means no announced total, so the sizes are summed; an announced 0 counts.
    if (announcedBytes >= 0)
        return announcedBytes;
    qint64 total = 0;
    for (const TransferFileInfo& file : files)
        total += file.size;
    return total;
}

QVariantList IncomingRequestInfo::fileList() const { return VariantLists::of(files); }

} // namespace lumadrop
