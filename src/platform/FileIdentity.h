#pragma once

#include <QtGlobal>

namespace lumadrop {

// What tells one file from another that took its name: the same device and inode is the same file;
// the same size and modification time as well means nobody wrote to it since.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
};

} // namespace lumadrop
