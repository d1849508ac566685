#pragma once

#include "send/WinDeviceSend.h"

#include <QList>

#include <optional>

namespace lumadrop {

// Every device of the current send batch, in the order they were chosen. Within a batch a device is
// known by its address.
struct WinSendBatchState {
    QList<WinDeviceSend> sends;
    int itemCount = 0;

    bool isActive() const { return !sends.isEmpty(); }
    bool isFinished() const;
    bool isRunning() const { return isActive() && !isFinished(); }
    int sentCount() const;
    std::optional<WinDeviceSend> transferFor(const QString& ip) const;
};

} // namespace lumadrop
