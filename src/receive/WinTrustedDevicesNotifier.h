#pragma once

#include "receive/TrustedDevices.h"

#include <QObject>

namespace lumadrop {

class KnownDevicesService;

// The trusted-device list as the settings show it; reloaded after each of its own operations. The
// encrypted store must be open when this is created.
class WinTrustedDevicesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::TrustedDevices state READ state NOTIFY changed)
public:
    explicit WinTrustedDevicesNotifier(KnownDevicesService& knownDevices, QObject* parent = nullptr);

    const TrustedDevices& state() const { return _state; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void remove(const lumadrop::KnownDevice& device);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed(const lumadrop::TrustedDevices& previous, const lumadrop::TrustedDevices& next);

private:
    KnownDevicesService& _knownDevices;
    TrustedDevices _state;
};

} // namespace lumadrop
