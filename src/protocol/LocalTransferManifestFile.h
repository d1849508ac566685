#pragma once

#include "protocol/TransferFileInfo.h"

namespace lumadrop {

// A manifest entry as validation produced it: type "" when missing, digest lower-cased.
struct LocalTransferManifestFile {
    QString name;
    qint64 size = 0;
    QString type;
    std::optional<QString> sha256;
    std::optional<QString> path; // a file of a folder only
    std::optional<qint64> modifiedMs;
    bool executable = false;

    TransferFileInfo toFileInfo() const {
        return TransferFileInfo{name, size, type, sha256, path, modifiedMs, executable};
    }
    bool operator==(const LocalTransferManifestFile&) const = default;
};

} // namespace lumadrop
