/*
 * Turns a state of the send batch into a complete list of rows and passes it to setRows, first at
 * construction and then for each changed signal.
 */
#include "send/DeviceSendListModel.h"

#include "send/WinSendBatchNotifier.h"

namespace lumadrop {

DeviceSendListModel::DeviceSendListModel(WinSendBatchNotifier& batch, QObject* parent)
    : RecordListModel(WinDeviceSend::staticMetaObject, parent) {
    // The signal reports later states only, so the sends already in the batch are taken over here.
    setRows(rowsOf(batch.state()));
    connect(&batch, &WinSendBatchNotifier::changed, this,
            [this](const WinSendBatchState&, const WinSendBatchState& next) { setRows(rowsOf(next)); });
}

QList<RecordListModel::Row> DeviceSendListModel::rowsOf(const WinSendBatchState& state) {
    QList<Row> rows;
    rows.reserve(state.sends.size());
    // Within a batch a device is known by its address.
    for (const WinDeviceSend& send : state.sends)
        rows.append({send.device.ip, QVariant::fromValue(send)});
    return rows;
}

} // namespace lumadrop
