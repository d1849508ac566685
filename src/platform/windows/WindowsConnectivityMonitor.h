#pragma once

#include "platform/ConnectivityMonitor.h"

namespace lumadrop {

// Windows has a network-list backend for QNetworkInformation, so Qt's change events are enough.
class WindowsConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;

    void start() override;

private:
    void _check();

    QStringList _last;
    bool _started = false;
};

} // namespace lumadrop
