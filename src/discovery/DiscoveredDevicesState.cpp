/*
 * Ties the service's running time to the count of watchers and republishes each list it reports as
 * a new state.
 */
#include "discovery/DiscoveredDevicesState.h"

#include "core/StatePublisher.h"
#include "discovery/WinDiscoveryService.h"

namespace lumadrop {

DiscoveredDevicesState::DiscoveredDevicesState(WinDiscoveryService& service, QObject* parent)
    : QObject(parent)
    , _service(service) {}

DiscoveredDevicesState::~DiscoveredDevicesState() {
    if (_watchers > 0)
        _service.stop();
}

void DiscoveredDevicesState::watch() {
    if (_watchers++ > 0)
        return;
    _following =
        connect(&_service, &WinDiscoveryService::devicesChanged, this, [this](const QList<LocalDevice>& devices) {
            StatePublisher::publish(this, _state, _state.copyWith(devices));
        });
    _service.start();
}

void DiscoveredDevicesState::unwatch() {
    if (_watchers == 0 || --_watchers > 0)
        return;
    // Stopping the service queues one last empty list; disconnecting first keeps it from replacing
    // the loading state with an empty, loaded one.
    disconnect(_following);
    _service.stop();
    StatePublisher::publish(this, _state, DiscoveredDevices{});
}

} // namespace lumadrop
