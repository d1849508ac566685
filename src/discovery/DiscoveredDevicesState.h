#pragma once

#include "identity/LocalDevice.h"

#include <QList>
#include <QObject>

namespace lumadrop {

class WinDiscoveryService;

// The device list that screens watch. Creating it starts discovery and follows its lists; it loads
// until the first list arrives. Destroying it (no screen watches any more) stops discovery.
class DiscoveredDevicesState : public QObject {
    Q_OBJECT
public:
    struct Value {
        bool loading = true;
        QList<LocalDevice> devices;

        Value copyWith(QList<LocalDevice> nextDevices) const { return Value{false, std::move(nextDevices)}; }
        bool operator==(const Value& other) const;
    };

    explicit DiscoveredDevicesState(WinDiscoveryService& service, QObject* parent = nullptr);
    ~DiscoveredDevicesState() override;

    const Value& value() const { return _value; }

Q_SIGNALS:
    void changed(const lumadrop::DiscoveredDevicesState::Value& previous,
                 const lumadrop::DiscoveredDevicesState::Value& next);

private:
    WinDiscoveryService& _service;
    Value _value;
};

} // namespace lumadrop
