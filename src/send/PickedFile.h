#pragma once

#include <QString>

namespace lumadrop {

// One file on the sending side. An empty path marks an item that cannot be read from disk.
struct PickedFile {
    QString path;
    // Bare file name, no folder part.
    QString name;
    // Bytes, as recorded when the file was picked, dropped or prepared.
    qint64 size = 0;

    bool operator==(const PickedFile&) const = default;
};

} // namespace lumadrop
