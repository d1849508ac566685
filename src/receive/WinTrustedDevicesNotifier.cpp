#include "receive/WinTrustedDevicesNotifier.h"

#include "receive/KnownDevicesService.h"

namespace lumadrop {

WinTrustedDevicesNotifier::WinTrustedDevicesNotifier(KnownDevicesService& knownDevices, QObject* parent)
    : QObject(parent)
    , _knownDevices(knownDevices) {
    refresh();
}

void WinTrustedDevicesNotifier::refresh() { _publish(_knownDevices.getAll()); }

void WinTrustedDevicesNotifier::remove(const KnownDevice& device) {
    _knownDevices.remove(device);
    refresh();
}

void WinTrustedDevicesNotifier::clear() {
    _knownDevices.clear();
    refresh();
}

void WinTrustedDevicesNotifier::_publish(QList<KnownDevice> next) {
    if (next == _state)
        return;
    const QList<KnownDevice> previous = std::exchange(_state, std::move(next));
    Q_EMIT changed(previous, _state);
}

} // namespace lumadrop
