/*
 * Plain value with the byte and file counts of a transfer, zero until set.
 */
#pragma once

#include <QString>

namespace lumadrop {

struct ReceiveProgress {
    QString transferId;
    qint64 bytesReceived = 0;
    qint64 totalBytes = 0;
    int fileIndex = 0;
    int fileCount = 0;
    QString fileName;
};

} // namespace lumadrop
