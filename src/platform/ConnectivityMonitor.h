#pragma once

#include <QObject>
#include <QStringList>

namespace lumadrop {

// The platform's connectivity changes. Each change carries the active connection kinds
// ("wifi", "ethernet", "mobile", "vpn", "other"), or just "none" when nothing is connected.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

    virtual void start() = 0;

Q_SIGNALS:
    void changed(const QStringList& kinds);
};

} // namespace lumadrop
