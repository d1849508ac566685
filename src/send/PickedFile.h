#pragma once

#include <QObject>
#include <QString>

namespace lumadrop {

// One file on the sending side. An empty path marks an item that cannot be read from disk.
struct PickedFile {
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(qint64 size MEMBER size CONSTANT)

public:
    QString path;
    // Bare file name, no folder part.
    QString name;
    // Bytes, as recorded when the file was picked, dropped or prepared.
    qint64 size = 0;
    // A file found in a folder of the basket: its place in that folder's tree, starting with the folder's own
    // name ("Photos/2024/harbour.jpg"), each component portable and unique in its folder. Empty otherwise.
    QString treePath;
    qint64 modifiedMs = 0;
    bool executable = false;

    bool operator==(const PickedFile&) const = default;
};

} // namespace lumadrop
