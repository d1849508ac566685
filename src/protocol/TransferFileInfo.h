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

    QString typeText() const { return type.value_or(QString()); }
    Json toJson() const;
    bool operator==(const TransferFileInfo&) const = default;
};

} // namespace lumadrop
