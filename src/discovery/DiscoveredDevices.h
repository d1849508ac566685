#pragma once

#include "identity/LocalDevice.h"

#include <QList>
#include <QObject>
#include <QVariantList>

namespace lumadrop {

// The device list as screens see it: loading until discovery's first list, then its latest list.
struct DiscoveredDevices {
    Q_GADGET
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QVariantList devices READ deviceList CONSTANT)

public:
    bool loading = true;
    QList<LocalDevice> devices;

    DiscoveredDevices copyWith(QList<LocalDevice> nextDevices) const { return {false, std::move(nextDevices)}; }
    QVariantList deviceList() const;
    // Every field of every device: a device alone compares by name and address.
    bool operator==(const DiscoveredDevices& other) const;
};

} // namespace lumadrop
