#pragma once

#include "receive/KnownDevice.h"

#include <QList>
#include <QObject>
#include <QVariantList>

namespace lumadrop {

// The trusted devices as the settings list them, newest first.
struct TrustedDevices {
    Q_GADGET
    Q_PROPERTY(QVariantList devices READ deviceList CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)

public:
    QList<KnownDevice> devices;

    int count() const { return int(devices.size()); }
    QVariantList deviceList() const;

    bool operator==(const TrustedDevices&) const = default;
};

} // namespace lumadrop
