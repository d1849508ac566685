#pragma once

#include "discovery/DiscoveredDevices.h"

#include <QObject>

namespace lumadrop {

class WinDiscoveryService;

// The device list that screens watch. The first watch() starts discovery and follows its lists (loading
// until the first one arrives); the last unwatch() stops it and the list is loading again.
class DiscoveredDevicesState : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::DiscoveredDevices state READ state NOTIFY changed)
public:
    explicit DiscoveredDevicesState(WinDiscoveryService& service, QObject* parent = nullptr);
    // Stops discovery if anyone still watches.
    ~DiscoveredDevicesState() override;

    const DiscoveredDevices& state() const { return _state; }
    bool isWatched() const { return _watchers > 0; }

    Q_INVOKABLE void watch();
    // One per watch(); extra calls are ignored.
    Q_INVOKABLE void unwatch();

Q_SIGNALS:
    void changed(const lumadrop::DiscoveredDevices& previous, const lumadrop::DiscoveredDevices& next);

private:
    WinDiscoveryService& _service;
    DiscoveredDevices _state;
    QMetaObject::Connection _following;
    int _watchers = 0;
};

} // namespace lumadrop
