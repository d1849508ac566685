#pragma once

#include "receive/KnownDevice.h"

#include <QList>
#include <QObject>

namespace lumadrop {

class KnownDevicesService;

// The trusted-device list as the settings show it; reloaded after each of its own operations.
class WinTrustedDevicesNotifier : public QObject {
    Q_OBJECT
public:
    explicit WinTrustedDevicesNotifier(KnownDevicesService& knownDevices, QObject* parent = nullptr);

    const QList<KnownDevice>& state() const { return _state; }

    void refresh();
    void remove(const KnownDevice& device);
    void clear();

Q_SIGNALS:
    void changed(const QList<lumadrop::KnownDevice>& previous, const QList<lumadrop::KnownDevice>& next);

private:
    void _publish(QList<KnownDevice> next);

    KnownDevicesService& _knownDevices;
    QList<KnownDevice> _state;
};

} // namespace lumadrop
