#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace lumadrop {

// The platform's connectivity changes. Each change carries the active connection kinds
// ("wifi", "ethernet", "mobile", "vpn", "other"), or just "none" when nothing is connected.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

    virtual void start() = 0;

    // This OS's monitor.
    static std::unique_ptr<ConnectivityMonitor> createDefault();

Q_SIGNALS:
    void changed(const QStringList& kinds);
    // The machine's set of IPv4 addresses changed, whether or not the connection kinds did (moving
    // from one Wi-Fi network to another keeps the kinds and changes the address).
    void addressesChanged();
};

} // namespace lumadrop
