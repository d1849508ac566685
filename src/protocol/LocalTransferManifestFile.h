#pragma once

#include "protocol/TransferFileInfo.h"

namespace lumadrop {

// A manifest entry as validation produced it: type "" when missing, digest lower-cased.
struct LocalTransferManifestFile {
    QString name;
    qint64 size = 0;
    QString type;
    std::optional<QString> sha256;

    TransferFileInfo toFileInfo() const { return TransferFileInfo{name, size, type, sha256}; }
    bool operator==(const LocalTransferManifestFile&) const = default;
};

} // namespace lumadrop
