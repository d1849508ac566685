#pragma once

#include "core/RecordListModel.h"
#include "discovery/DiscoveredDevices.h"

namespace lumadrop {

class DiscoveredDevicesState;

// The discovered devices as rows of LocalDevice, one per name and address, following the holder.
class DeviceListModel : public RecordListModel {
    Q_OBJECT
public:
    explicit DeviceListModel(DiscoveredDevicesState& devices, QObject* parent = nullptr);

    static QList<Row> rowsOf(const DiscoveredDevices& state);

protected:
    bool sameRecord(const QVariant& a, const QVariant& b) const override;
};

} // namespace lumadrop
