#include "discovery/DiscoveredDevicesState.h"

#include "discovery/WinDiscoveryService.h"

#include <algorithm>

namespace lumadrop {

bool DiscoveredDevicesState::Value::operator==(const Value& other) const {
    // Device equality is by name and address only; a state value must notice every field.
    return loading == other.loading &&
           std::equal(devices.begin(), devices.end(), other.devices.begin(), other.devices.end(),
                      [](const LocalDevice& a, const LocalDevice& b) { return a.hasSameFields(b); });
}

DiscoveredDevicesState::DiscoveredDevicesState(WinDiscoveryService& service, QObject* parent)
    : QObject(parent)
    , _service(service) {
    connect(&_service, &WinDiscoveryService::devicesChanged, this, [this](const QList<LocalDevice>& devices) {
        Value next = _value.copyWith(devices);
        if (next == _value)
            return;
        const Value previous = std::exchange(_value, std::move(next));
        Q_EMIT changed(previous, _value);
    });
    _service.start();
}

DiscoveredDevicesState::~DiscoveredDevicesState() { _service.stop(); }

} // namespace lumadrop
