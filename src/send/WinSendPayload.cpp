/*
 * Turns a basket of files, folders and texts into one flat list of files ready to announce. The
 * work runs on a pool thread: folders are walked, names are made portable and unique over the
 * whole list, and texts are written into a temporary folder. Picked files come first, then folder
 * contents, then texts, and names are matched to entries by that order. A payload carries either
 * an error or files, and the temporary folder outlives the build only on success.
 */
#include "send/WinSendPayload.h"

#include "core/Logging.h"
#include "send/PortableFileName.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lumadrop {

namespace {

WinSendPayload failedPayload(WinPayloadError error) {
    WinSendPayload payload;
    payload.error = error;
    return payload;
}

// The name a tree entry gets: portable, and unique in its folder regardless of letter case (the receiver
// may be on a file system that does not tell "a.txt" from "A.txt").
QString treeName(const QString& local, QSet<QString>& usedLower) {
    // Files and folders of one level share usedLower. With "a.txt" taken, "A.txt" is split into
    // "A" and ".txt" and becomes "A (2).txt"; if that is taken too, the number goes up.
    QString name = PortableFileName::from(local);
    if (usedLower.contains(name.toLower())) {
        const QString extension = PortableFileName::keptExtension(name);
        const QString stem = name.chopped(extension.size());
        for (int n = 2; usedLower.contains(name.toLower()); ++n)
            name = PortableFileName::fitted(stem, QStringLiteral(" (%1)").arg(n), extension);
    }
    usedLower.insert(name.toLower());
    return name;
}

// Every regular file below folder, symbolic links to files included, with its place in the tree under
// `rootName`; and every folder of the tree. Links to folders are not entered: they could loop or lead
// anywhere on the disk. Unreadable subfolders are passed over.
void listFolder(const QString& folder, const QString& rootName, QList<PickedFile>& files, QStringList& folders) {
    // A folder still to be listed: its place on disk, and its path in the tree, whose parts may
    // have been renamed by treeName.
    struct Level {
        QString local;
        QString tree;
    };
    QList<Level> pending{{folder, rootName}};
    folders.append(rootName);
    while (!pending.isEmpty()) {
        const Level level = pending.takeFirst();
        QDir dir(level.local);
        // Sorted by name, so that a re-send lists the same tree in the same order.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                        QDir::Name | QDir::DirsLast);
        // Fresh for each folder: a name may occur in two folders, but not twice in one.
        QSet<QString> usedLower;
        QList<Level> below;
        for (const QFileInfo& info : entries) {
            if (info.isDir()) {
                if (info.isSymLink())
                    continue;
                const QString tree = level.tree + u'/' + treeName(info.fileName(), usedLower);
                folders.append(tree);
                below.append({info.filePath(), tree});
            } else if (info.isFile()) {
                const QString name = treeName(info.fileName(), usedLower);
                const bool executable = info.permission(QFileDevice::ExeOwner);
                // The second member is still the local name; _buildNow replaces it with one unique
                // over the whole payload. The tree path is final here.
                files.append(PickedFile{info.filePath(), info.fileName(), info.size(), level.tree + u'/' + name,
                                        info.lastModified().toMSecsSinceEpoch(), executable});
            }
        }
        // Subfolders go in front of what is already pending, so a whole branch is listed before
        // its next sibling.
        pending = below + pending;
    }
}

// NewOnly makes the open fail when the file already exists. Flushing only hands Qt's buffer to the
// system, so the commit or fsync is what waits for the disk.
bool writeFlushed(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

QString WinSendPayload::_uniqueName(const QString& name, QSet<QString>& usedLower) {
    if (!usedLower.contains(name.toLower())) {
        usedLower.insert(name.toLower());
        return name;
    }
    const QString extension = PortableFileName::keptExtension(name);
    const QString stem = name.chopped(extension.size());
    for (int n = 2;; ++n) {
        const QString candidate = PortableFileName::fitted(stem, QStringLiteral(" (%1)").arg(n), extension);
        if (!usedLower.contains(candidate.toLower())) {
            usedLower.insert(candidate.toLower());
            return candidate;
        }
    }
}

// The first of several equal names keeps its form. "a.txt", "A.txt", "a.txt" give "a.txt", "A
// (2).txt", "a (3).txt", as the third finds number 2 taken in lower case.
QStringList WinSendPayload::announcedNames(const QStringList& localNames) {
    QSet<QString> usedLower;
    QStringList names;
    names.reserve(localNames.size());
    for (const QString& name : localNames)
        names.append(_uniqueName(PortableFileName::from(name), usedLower));
    return names;
}

WinSendPayload::FolderContents WinSendPayload::countFolder(const QString& folder) {
    FolderContents contents;
    // Without the FollowSymlinks flag the iterator does not descend into linked folders, in line
    // with listFolder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile())
            continue;
        contents.files += 1;
        contents.bytes += info.size();
    }
    return contents;
}

// Basket and root are copied into the task, so the caller's objects may change or go away
// meanwhile.
QFuture<WinSendPayload> WinSendPayload::build(const WinSendBasket& basket, const QString& tempRoot) {
    return QtConcurrent::run([basket, tempRoot] { return _buildNow(basket, tempRoot); });
}

QFuture<void> WinSendPayload::discard(const std::optional<QString>& tempDir) {
    // The last part of the path must carry the prefix, because the removal below is recursive.
    if (!tempDir || !QFileInfo(*tempDir).fileName().startsWith(kTempDirPrefix))
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run([path = *tempDir] {
        if (!QDir(path).removeRecursively())
            qCWarning(lcSend) << "temporary folder left behind:" << path;
    });
}

WinSendPayload WinSendPayload::_buildNow(const WinSendBasket& basket, const QString& tempRoot) {
    QList<PickedFile> files;
    // A picked file without a path cannot be read and is left out.
    for (const PickedFile& file : basket.files()) {
        if (!file.path.isEmpty())
            files.append(file);
    }

    int emptyFolders = 0;
    QStringList folders;
    // Two chosen folders of the same name from different places need different roots: the second
    // "Photos" becomes "Photos (2)".
    QSet<QString> rootsLower;
    for (const QString& folder : basket.folders()) {
        QList<PickedFile> found;
        QStringList below;
        if (QFileInfo(folder).isDir())
            listFolder(folder, treeName(QFileInfo(folder).fileName(), rootsLower), found, below);
        // A folder without files adds nothing, not even its empty subfolders. A path that is no
        // longer a folder is counted here too.
        if (found.isEmpty()) {
            ++emptyFolders;
            continue;
        }
        files.append(found);
        folders.append(below);
    }

    // Files and texts are named in one pass, so a text called like a picked file gets a number.
    QStringList localNames;
    localNames.reserve(files.size() + basket.texts().size());
    for (const PickedFile& file : files)
        localNames.append(file.name);
    for (const WinTextItem& text : basket.texts())
        localNames.append(text.filename());
    const QStringList names = announcedNames(localNames);
    for (qsizetype i = 0; i < files.size(); ++i)
        files[i].name = names.at(i);

    std::optional<QString> tempDir;
    if (!basket.texts().isEmpty()) {
        QTemporaryDir dir(QDir(tempRoot).filePath(kTempDirPrefix + QLatin1String("XXXXXX")));
        if (!dir.isValid())
            return failedPayload(WinPayloadError::prepareTextFailed);
        // The texts' names follow those of the files. The index is fixed before the loop because
        // files grows inside it.
        qsizetype nameIndex = files.size();
        for (const WinTextItem& text : basket.texts()) {
            const QString& name = names.at(nameIndex++);
            const QString path = dir.filePath(name);
            const QByteArray bytes = text.text().toUtf8();
            // A failure leaves dir with auto-remove on, so nothing half-written stays behind.
            if (!writeFlushed(path, bytes))
                return failedPayload(WinPayloadError::prepareTextFailed);
            files.append(PickedFile{path, name, bytes.size()});
        }
        // All texts are written: from here the folder belongs to the payload, and the destructor
        // of dir must leave it in place.
        dir.setAutoRemove(false);
        tempDir = dir.path();
    }

    if (files.isEmpty()) {
        // Only texts make the folder, and texts always give files: nothing to remove here.
        return failedPayload(emptyFolders == 0 ? WinPayloadError::nothingToSend : WinPayloadError::foldersEmpty);
    }
    WinSendPayload payload;
    payload.files = std::move(files);
    payload.folders = std::move(folders);
    payload.tempDir = tempDir;
    return payload;
}

} // namespace lumadrop
