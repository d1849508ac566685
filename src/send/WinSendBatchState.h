#pragma once

#include "send/WinDeviceSend.h"

#include <QList>
#include <QVariantList>

#include <optional>

namespace lumadrop {

// Every device of the current send batch, in the order they were chosen. Within a batch a device is
// known by its address.
struct WinSendBatchState {
    Q_GADGET
    Q_PROPERTY(QVariantList sends READ sendList CONSTANT)
    Q_PROPERTY(int itemCount MEMBER itemCount CONSTANT)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    Q_PROPERTY(bool isFinished READ isFinished CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning CONSTANT)
    Q_PROPERTY(int sentCount READ sentCount CONSTANT)

public:
    QList<WinDeviceSend> sends;
    int itemCount = 0;

    bool isActive() const { return !sends.isEmpty(); }
    bool isFinished() const;
    bool isRunning() const { return isActive() && !isFinished(); }
    int sentCount() const;
    std::optional<WinDeviceSend> transferFor(const QString& ip) const;
    QVariantList sendList() const;

    bool operator==(const WinSendBatchState&) const = default;
};

} // namespace lumadrop
