#pragma once

#include "core/RecordListModel.h"
#include "send/WinSendBatchState.h"

namespace lumadrop {

class WinSendBatchNotifier;

// The devices of the send batch as rows of WinDeviceSend, one per address, following the holder.
class DeviceSendListModel : public RecordListModel {
    Q_OBJECT
public:
    explicit DeviceSendListModel(WinSendBatchNotifier& batch, QObject* parent = nullptr);

    static QList<Row> rowsOf(const WinSendBatchState& state);
};

} // namespace lumadrop
