#include "protocol/LocalTransferStallWatchdog.h"

#include "core/Clock.h"

namespace lumadrop {

LocalTransferStallWatchdog::LocalTransferStallWatchdog(Clock& clock, std::chrono::milliseconds timeout,
                                                       std::function<void()> onStall, QObject* parent)
    : QObject(parent)
    , _timeout(timeout)
    , _onStall(std::move(onStall))
    , _timer(clock.createTimer()) {
    // One timer restarted per chunk: arming happens for every 64 KiB sent.
    _timer->setSingleShot(true);
    connect(_timer.get(), &Timer::timeout, this, [this] {
        _stalled = true;
        // The callback may tear the transfer down, this watchdog included: call it last.
        if (_onStall)
            _onStall();
    });
}

LocalTransferStallWatchdog::~LocalTransferStallWatchdog() = default;

void LocalTransferStallWatchdog::arm() { _timer->start(_timeout); }

void LocalTransferStallWatchdog::activity() {
    if (!_stalled)
        arm();
}

void LocalTransferStallWatchdog::stop() { _timer->stop(); }

} // namespace lumadrop
