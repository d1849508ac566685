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
};

} // namespace lumadrop
