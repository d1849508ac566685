#pragma once

#include "core/Json.h"

#include <QString>

#include <optional>

namespace lumadrop {

// One manifest entry: a file the sender announces.
struct TransferFileInfo {
    QString name;
    qint64 size = 0;
    std::optional<QString> type;   // none when the sender gave none
    std::optional<QString> sha256; // 64 lower-case hex digits when present

    Json toJson() const;
    bool operator==(const TransferFileInfo&) const = default;
};

} // namespace lumadrop
