/*
 * Collapses bursts of requests into single calls of the action. Each request replaces the pending
 * timer, so the wait starts over, and when it fires _run calls the action with a completion
 * callback. Requests made meanwhile only set a flag, which the callback turns into one new
 * debounced request.
 */
#include "protocol/LocalRecoveryCoordinator.h"

namespace lumadrop {

LocalRecoveryCoordinator::LocalRecoveryCoordinator(Clock& clock, Action action, std::chrono::milliseconds debounce)
    : _clock(clock)
    , _action(std::move(action))
    , _debounce(debounce) {}

LocalRecoveryCoordinator::~LocalRecoveryCoordinator() { *_alive = false; }

bool LocalRecoveryCoordinator::isWaiting() const { return _timer && _timer->isActive(); }

void LocalRecoveryCoordinator::request() {
    if (_running) {
        _rerunRequested = true;
        return;
    }
    _timer = _clock.createTimer();
    _timer->setSingleShot(true);
    QObject::connect(_timer.get(), &Timer::timeout, [this] { _run(); });
    _timer->start(_debounce);
}

void LocalRecoveryCoordinator::_run() {
    if (_running)
        return;
    if (_timer) {
        // Deleting the timer from inside its own signal is unsafe; let the loop do it.
        _timer.release()->deleteLater();
    }
    _running = true;
    std::weak_ptr<bool> alive = _alive;
    auto finished = std::make_shared<bool>(false);
    // The weak pointer expires with the coordinator, so a late callback touches no member; the
    // shared flag ignores repeated calls.
    _action([this, alive, finished] {
        if (alive.expired() || *finished)
            return;
        *finished = true;
        _running = false;
        if (_rerunRequested) {
            _rerunRequested = false;
            request();
        }
    });
}

} // namespace lumadrop
