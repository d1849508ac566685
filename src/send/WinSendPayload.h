#pragma once

#include "send/PickedFile.h"
#include "send/WinPayloadError.h"
#include "send/WinSendBasket.h"

#include <QDir>
#include <QFuture>
#include <QList>
#include <QSet>

#include <optional>

namespace lumadrop {

// The flat list of files one send announces and uploads. Whoever holds a payload owns its temporary
// folder and must discard it when done.
struct WinSendPayload {
    static constexpr QStringView kTempDirPrefix = u"lumadrop_send_";

    std::optional<WinPayloadError> error;
    // Empty when error is set. Each name is what the receiver is told; it may differ from the local file's
    // name, which is never changed.
    QList<PickedFile> files;
    // Every folder of the basket's folders, as a path of their trees ("Photos", "Photos/2024"), parents
    // first; empty folders included. A peer that takes folders recreates them; any other gets the files only.
    QStringList folders;
    // Holds the texts written as files; none when the basket had no texts.
    std::optional<QString> tempDir;

    // Lists folders, reads sizes and writes texts on a worker thread; attach a continuation with a context
    // object to get the payload back on the event loop. File-system trouble ends up in `error`.
    // tempRoot is where the temporary folder is made.
    static QFuture<WinSendPayload> build(const WinSendBasket& basket, const QString& tempRoot = QDir::tempPath());
    // Removes the folder and all in it on a worker thread; ignores every error. Only folders this class
    // made are touched.
    static QFuture<void> discard(const std::optional<QString>& tempDir);

    // What a folder holds, as the deck shows it before anything is sent: its files (below it, at any depth,
    // links to folders not entered) and their bytes. Runs on the calling thread.
    struct FolderContents {
        qint64 files = 0;
        qint64 bytes = 0;
    };
    static FolderContents countFolder(const QString& folder);

    // The names a receiver accepts for these files, in order: each one portable and unique in the list
    // without regard to letter case (a later repeat becomes "name (2).ext").
    static QStringList announcedNames(const QStringList& localNames);

private:
    static WinSendPayload _buildNow(const WinSendBasket& basket, const QString& tempRoot);
    // name, or the first of "stem (2).ext", "stem (3).ext", … whose lower-cased form is not in usedLower.
    static QString _uniqueName(const QString& name, QSet<QString>& usedLower);
};

} // namespace lumadrop
