#pragma once

#include "platform/ConnectivityMonitor.h"

class QSocketNotifier;

namespace lumadrop {

// Watches rtnetlink for link and IPv4 address changes, plus QNetworkInformation where a backend
// loads (only NetworkManager's does); without either there are simply no change events.
class LinuxConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit LinuxConnectivityMonitor(QObject* parent = nullptr);
    ~LinuxConnectivityMonitor() override;

    void start() override;

    // The active connection kinds right now, sorted; {"none"} when nothing but loopback is up.
    static QStringList currentKinds();
    // The IPv4 addresses of the interfaces that are up, sorted; loopback excluded.
    static QStringList currentAddresses();

private:
    void _drainNetlink();
    void _check();

    int _netlinkFd = -1;
    QSocketNotifier* _notifier = nullptr;
    QStringList _last;
    QStringList _lastAddresses;
    bool _started = false;
};

} // namespace lumadrop
