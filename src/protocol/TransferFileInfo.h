#pragma once

#include "core/Json.h"

#include <QObject>
#include <QString>

#include <optional>

namespace lumadrop {

// One manifest entry: a file the sender announces.
struct TransferFileInfo {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(qint64 size MEMBER size CONSTANT)
    // Empty when the sender gave none.
    Q_PROPERTY(QString type READ typeText CONSTANT)

public:
    QString name;
    qint64 size = 0;
    std::optional<QString> type;   // none when the sender gave none
    std::optional<QString> sha256; // 64 lower-case hex digits when present
    // A file of a folder: its place in the tree ("Photos/2024/harbour.jpg"; the receiver's name is its last
    // component, while a sender keeps here the name it would tell a peer without folders), its
    // modification time and whether its owner may run it. Sent only to peers that speak folders.
    std::optional<QString> path;
    std::optional<qint64> modifiedMs;
    bool executable = false;

    QString typeText() const { return type.value_or(QString()); }
    // What an upload names the file by: its path in the tree, or its name.
    const QString& key() const { return path ? *path : name; }
    // The entry as a peer without folders is told about it.
    TransferFileInfo flat() const { return TransferFileInfo{name, size, type, sha256, {}, {}, false}; }
    Json toJson() const;
    bool operator==(const TransferFileInfo&) const = default;
};

} // namespace lumadrop
