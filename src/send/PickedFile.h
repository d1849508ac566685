#pragma once

#include <QString>

namespace lumadrop {

// One file to send: where it is, the name it is sent under, and its size when it was picked.
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;

    bool operator==(const PickedFile&) const = default;
};

} // namespace lumadrop
