#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// The outcome shown once an incoming transfer is done.
enum class WinReceiveNote {
    textReceived,
    folderReceived,
    filesReceived,
    fileReceived,
    fileTooLarge,
    cancelledBySender,
    tooManyTransfers,
    declined,
    cancelled,
};

// The catalogue key that describes the outcome; none means the transfer did not finish.
inline QString winReceiveNoteMessageKey(std::optional<WinReceiveNote> note) {
    if (!note)
        return QStringLiteral("wtDidNotFinish");
    switch (*note) {
    case WinReceiveNote::textReceived:
        return QStringLiteral("wtTextReceived");
    case WinReceiveNote::folderReceived:
        return QStringLiteral("wtFolderReceived");
    case WinReceiveNote::filesReceived:
        return QStringLiteral("wtFilesReceived");
    case WinReceiveNote::fileReceived:
        return QStringLiteral("wtFileReceived");
    case WinReceiveNote::fileTooLarge:
        return QStringLiteral("wtFileTooLarge");
    case WinReceiveNote::cancelledBySender:
        return QStringLiteral("wtCancelledBySender");
    case WinReceiveNote::tooManyTransfers:
        return QStringLiteral("wtTooManyTransfers");
    case WinReceiveNote::declined:
        return QStringLiteral("wtYouDeclined");
    case WinReceiveNote::cancelled:
        return QStringLiteral("transferCancelled");
    }
    return QStringLiteral("wtDidNotFinish");
}

} // namespace lumadrop
