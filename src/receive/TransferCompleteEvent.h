#pragma once

#include "protocol/TransferFileInfo.h"

#include <QList>
#include <QStringList>

namespace lumadrop {

struct TransferCompleteEvent {
    QString transferId;
    QList<TransferFileInfo> files;
    QStringList savedPaths;
    qint64 totalBytes = 0;
    // A transfer that carried folders: each top-level folder where it arrived (absolute), and how many of
    // its files were already there with the same content and were not sent again.
    QStringList folders;
    int alreadyThere = 0;
};

} // namespace lumadrop
