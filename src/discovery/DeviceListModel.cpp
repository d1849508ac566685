#include "discovery/DeviceListModel.h"

#include "discovery/DiscoveredDevicesState.h"

namespace lumadrop {

DeviceListModel::DeviceListModel(DiscoveredDevicesState& devices, QObject* parent)
    : RecordListModel(LocalDevice::staticMetaObject, parent) {
    setRows(rowsOf(devices.state()));
    connect(&devices, &DiscoveredDevicesState::changed, this,
            [this](const DiscoveredDevices&, const DiscoveredDevices& next) { setRows(rowsOf(next)); });
}

QList<RecordListModel::Row> DeviceListModel::rowsOf(const DiscoveredDevices& state) {
    QList<Row> rows;
    rows.reserve(state.devices.size());
    // A device is its name and address; a new port or colour is the same row, changed.
    for (const LocalDevice& device : state.devices)
        rows.append({device.name + QLatin1Char('\n') + device.ip, QVariant::fromValue(device)});
    return rows;
}

bool DeviceListModel::sameRecord(const QVariant& a, const QVariant& b) const {
    return a.value<LocalDevice>().hasSameFields(b.value<LocalDevice>());
}

} // namespace lumadrop
