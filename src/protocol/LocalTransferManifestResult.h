#pragma once

#include "protocol/LocalTransferManifestFile.h"

#include <QList>

namespace lumadrop {

struct LocalTransferManifestResult {
    QList<LocalTransferManifestFile> files; // empty on error
    qint64 totalBytes = 0;                  // 0 on error
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
};

} // namespace lumadrop
