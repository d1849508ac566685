/*
 * Turns app resumes and network changes into requests on one coordinator, which is handed
 * _recoverDiscovery() as the work to run. That work chains the optional network and server steps.
 * init() has to come first, because requests are dropped while no coordinator exists.
 */
#include "composition/LocalLifecycleRecoveryService.h"

namespace lumadrop {

LocalLifecycleRecoveryService::LocalLifecycleRecoveryService(Clock& clock, ConnectivityMonitor* connectivity)
    : _clock(clock)
    , _connectivity(connectivity) {}

LocalLifecycleRecoveryService::~LocalLifecycleRecoveryService() {
    // The lambdas capture this and are connected without a context object, so nothing else would
    // cut them off when this object dies.
    QObject::disconnect(_subscription);
    QObject::disconnect(_addressSubscription);
}

void LocalLifecycleRecoveryService::init() {
    if (!_coordinator) {
        _coordinator = std::make_unique<LocalRecoveryCoordinator>(
            _clock, [this](std::function<void()> done) { _recoverDiscovery(std::move(done)); });
    }
    // An unset connection tests false, so a repeated init() neither connects twice nor starts the
    // monitor again.
    if (!_subscription && _connectivity) {
        _subscription = QObject::connect(_connectivity, &ConnectivityMonitor::changed,
                                         [this](const QStringList& kinds) { _onConnectivity(kinds); });
        _addressSubscription =
            QObject::connect(_connectivity, &ConnectivityMonitor::addressesChanged, [this] { _onAddressesChanged(); });
        // Started after both connections, so a signal emitted during start() is not missed.
        _connectivity->start();
    }
}

void LocalLifecycleRecoveryService::onAppResumed() {
    if (_coordinator)
        _coordinator->request();
}

void LocalLifecycleRecoveryService::_onConnectivity(const QStringList& kinds) {
    if (_lastKinds && *_lastKinds == kinds)
        return;
    // Stored even when offline: with wifi, none, wifi, the last report then differs from the one
    // before and triggers a request.
    _lastKinds = kinds;
    const bool connected =
        std::any_of(kinds.begin(), kinds.end(), [](const QString& kind) { return kind != QLatin1String("none"); });
    if (connected && _coordinator)
        _coordinator->request();
}

void LocalLifecycleRecoveryService::_onAddressesChanged() {
    // Discovery collects its own addresses only when it starts: a new address on a network of the
    // same kind needs a restart as much as a new kind does. Losing every network starts nothing.
    const bool offline = _lastKinds && *_lastKinds == QStringList{QStringLiteral("none")};
    if (!offline && _coordinator)
        _coordinator->request();
}

void LocalLifecycleRecoveryService::_recoverDiscovery(std::function<void()> done) {
    auto serverStep = [this, done](bool networkOk) {
        // Each path has to end in done(), which is how the coordinator's callback reports
        // completion.
        if (!networkOk || !_recoverServer) {
            done();
            return;
        }
        _recoverServer([done](bool) { done(); });
    };
    if (!_recoverNetwork) {
        serverStep(true);
        return;
    }
    _recoverNetwork(serverStep);
}

} // namespace lumadrop
