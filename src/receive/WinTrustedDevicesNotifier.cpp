/*
 * Keeps a published copy of the known-device list in step with the service: each edit goes to the
 * service first, then the whole list is read again.
 */
#include "receive/WinTrustedDevicesNotifier.h"

#include "core/StatePublisher.h"
#include "receive/KnownDevicesService.h"

namespace lumadrop {

WinTrustedDevicesNotifier::WinTrustedDevicesNotifier(KnownDevicesService& knownDevices, QObject* parent)
    : QObject(parent)
    , _knownDevices(knownDevices) {
    // Loads the list during construction, so state() is filled before anyone connects.
    refresh();
}

void WinTrustedDevicesNotifier::refresh() {
    StatePublisher::publish(this, _state, TrustedDevices{_knownDevices.getAll()});
}

void WinTrustedDevicesNotifier::remove(const KnownDevice& device) {
    _knownDevices.remove(device);
    refresh();
}

void WinTrustedDevicesNotifier::clear() {
    _knownDevices.clear();
    refresh();
}

} // namespace lumadrop
