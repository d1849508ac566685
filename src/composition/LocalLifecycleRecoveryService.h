#pragma once

#include "platform/ConnectivityMonitor.h"
#include "protocol/LocalRecoveryCoordinator.h"

#include <QMetaObject>

#include <memory>
#include <optional>

namespace lumadrop {

// Restarts discovery and, when needed, the transfer server after a resume or a connectivity change.
class LocalLifecycleRecoveryService {
public:
    // Discovery recovery reports success; the server step is skipped when it failed.
    using Step = std::function<void(std::function<void(bool ok)> done)>;

    LocalLifecycleRecoveryService(Clock& clock, ConnectivityMonitor* connectivity);
    ~LocalLifecycleRecoveryService();

    // The steps are wired in when discovery and the server exist; until then a run does nothing.
    void setRecoverNetwork(Step step) { _recoverNetwork = std::move(step); }
    void setRecoverServer(Step step) { _recoverServer = std::move(step); }

    void init();
    void onAppResumed();

    LocalRecoveryCoordinator* coordinator() const { return _coordinator.get(); }

private:
    void _recoverDiscovery(std::function<void()> done);
    void _onConnectivity(const QStringList& kinds);
    void _onAddressesChanged();

    Clock& _clock;
    ConnectivityMonitor* _connectivity;
    Step _recoverNetwork;
    Step _recoverServer;
    std::unique_ptr<LocalRecoveryCoordinator> _coordinator;
    QMetaObject::Connection _subscription;
    QMetaObject::Connection _addressSubscription;
    std::optional<QStringList> _lastKinds;
};

} // namespace lumadrop
