#pragma once

#include "protocol/TransferFileInfo.h"

#include <QList>
#include <QSet>
#include <QStringList>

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

    qint64 totalSize() const {
        qint64 total = 0;
        for (const TransferFileInfo& file : files)
            total += file.size;
        return total;
    }
};

} // namespace lumadrop
