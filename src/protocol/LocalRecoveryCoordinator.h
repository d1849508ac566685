#pragma once

#include "core/Clock.h"

#include <functional>
#include <memory>

namespace lumadrop {

// Runs the network recovery once per burst of requests, never two runs at once, and at most one
// more run for requests that arrive while a run is in progress.
class LocalRecoveryCoordinator {
public:
    // The action calls its argument when it has finished, whether it succeeded or not.
    using Action = std::function<void(std::function<void()> done)>;
    static constexpr std::chrono::milliseconds kDebounce{750};

    LocalRecoveryCoordinator(Clock& clock, Action action, std::chrono::milliseconds debounce = kDebounce);
    ~LocalRecoveryCoordinator();

    void request();

    bool isWaiting() const;
    bool isRunning() const { return _running; }
    bool isRerunRequested() const { return _rerunRequested; }

private:
    void _run();

    Clock& _clock;
    Action _action;
    std::chrono::milliseconds _debounce;
    std::unique_ptr<Timer> _timer;
    bool _running = false;
    bool _rerunRequested = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lumadrop
