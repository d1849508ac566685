#pragma once

#include "protocol/ManifestPages.h"
#include "protocol/TransferFileInfo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

namespace lumadrop {

// The receiver's record of an accepted transfer, filled as files arrive.
struct LocalTransferSession {
    QString transferId;
    QString senderName;
    int senderColor = 0;
    QList<TransferFileInfo> files;
    QString senderAddress;
    int filesCompleted = 0;
    qint64 bytesReceived = 0;
    bool cancelled = false;
    QStringList savedPaths;
    QSet<QString> completedNames;
    QSet<QString> inProgressNames;
    qint64 lastActivityMs = 0; // UTC

    // A transfer that carries folders: files are known by key() (their path in the tree).
    bool tree = false;
    QStringList folders;           // the tree's folders as announced
    bool intoExisting = true;      // a top-level folder goes into one of the same name, not beside it
    bool prepared = true;          // false until the tree's folders exist and what is already there is known
    QHash<QString, QString> roots; // announced top-level folder -> its name in the save folder
    QStringList rootPaths;         // where the top-level folders are (absolute), in order
    int alreadyThere = 0;
    QHash<QString, int> indexByKey;
    // A tree longer than one request: the pages still to come fill files and folders (null otherwise).
    std::shared_ptr<ManifestPages> pages;

    // The folder below the save folder that an announced path's entry goes into ("" for a loose file).
    QString localDirectory(const QString& announcedPath) const {
        const qsizetype slash = announcedPath.lastIndexOf(u'/');
        if (slash < 0)
            return QString();
        const qsizetype first = announcedPath.indexOf(u'/');
        return roots.value(announcedPath.left(first)) + announcedPath.mid(first, slash - first);
    }
    // The same for a folder of the tree.
    QString localFolder(const QString& announcedFolder) const { return localDirectory(announcedFolder + u"/x"); }

    qint64 totalSize() const {
        qint64 total = 0;
        for (const TransferFileInfo& file : files)
            total += file.size;
        return total;
    }
};

} // namespace lumadrop
