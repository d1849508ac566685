/*
 * Names the ways an incoming transfer can end and maps each of them to the catalogue key of the
 * message shown for it. The enum is registered with Qt's meta-object system, and the mapping takes
 * an optional so that a transfer with no recorded outcome still gets a message.
 */
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lumadrop {

// The outcome shown once an incoming transfer is done.
namespace WinReceiveNoteEnum {
Q_NAMESPACE
enum class WinReceiveNote {
    TextReceived,
    FolderReceived,
    FilesReceived,
    FileReceived,
    FileTooLarge,
    CancelledBySender,
    TooManyTransfers,
    Declined,
    Cancelled,
    SaveFolderFull,
    SaveFolderNotWritable,
};
// Needs the Q_NAMESPACE above, which gives the namespace the meta-object this enum is registered
// in.
Q_ENUM_NS(WinReceiveNote)
} // namespace WinReceiveNoteEnum
using WinReceiveNoteEnum::WinReceiveNote;

// The catalogue key that describes the outcome; none means the transfer did not finish.
inline QString winReceiveNoteMessageKey(std::optional<WinReceiveNote> note) {
    if (!note)
        return QStringLiteral("wtDidNotFinish");
    // No default label, so compilers that check enum switches can point out an enumerator added
    // without a key.
    switch (*note) {
    case WinReceiveNote::TextReceived:
        return QStringLiteral("wtTextReceived");
    case WinReceiveNote::FolderReceived:
        return QStringLiteral("wtFolderReceived");
    case WinReceiveNote::FilesReceived:
        return QStringLiteral("wtFilesReceived");
    case WinReceiveNote::FileReceived:
        return QStringLiteral("wtFileReceived");
    case WinReceiveNote::FileTooLarge:
        return QStringLiteral("wtFileTooLarge");
    case WinReceiveNote::CancelledBySender:
        return QStringLiteral("wtCancelledBySender");
    case WinReceiveNote::TooManyTransfers:
        return QStringLiteral("wtTooManyTransfers");
    case WinReceiveNote::Declined:
        return QStringLiteral("wtYouDeclined");
    case WinReceiveNote::Cancelled:
        return QStringLiteral("transferCancelled");
    case WinReceiveNote::SaveFolderFull:
        return QStringLiteral("wtSaveFolderFull");
    case WinReceiveNote::SaveFolderNotWritable:
        return QStringLiteral("wtSaveFolderNotWritable");
    }
    // Reached only if the value matches no enumerator, for example after a cast from an integer.
    return QStringLiteral("wtDidNotFinish");
}

} // namespace lumadrop
