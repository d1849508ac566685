#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace lumadrop {

class Clock;
class Timer;

// Fires once when no activity was reported for the whole timeout; after that it stays stalled.
class LocalTransferStallWatchdog : public QObject {
    Q_OBJECT
public:
    LocalTransferStallWatchdog(Clock& clock, std::chrono::milliseconds timeout, std::function<void()> onStall,
                               QObject* parent = nullptr);
    ~LocalTransferStallWatchdog() override;

    // Starts (or restarts) the countdown.
    void arm();
    void activity();
    void stop();

    bool isStalled() const { return _stalled; }
    std::chrono::milliseconds timeout() const { return _timeout; }

private:
    std::chrono::milliseconds _timeout;
    std::function<void()> _onStall;
    std::unique_ptr<Timer> _timer;
    bool _stalled = false;
};

} // namespace lumadrop
