#pragma once

#include "core/Clock.h"

#include <vector>

namespace lumadrop {

class VirtualTimer;

// Time that moves only when a test says so; timers fire in due order during advance().
class VirtualClock : public Clock {
public:
    explicit VirtualClock(qint64 utcStartMs = 1'767'225'600'000 /* 2026-01-01T00:00:00Z */);
    ~VirtualClock() override;

    qint64 utcNowMs() const override { return _utcOffsetMs + _monotonicMs; }
    qint64 monotonicNowMs() const override { return _monotonicMs; }
    std::unique_ptr<Timer> createTimer(QObject* parent = nullptr) override;

    // Moves both clocks forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Shifts the UTC clock alone (a wall-clock correction); monotonic time and timers are unaffected.
    void shiftUtc(std::chrono::milliseconds by) { _utcOffsetMs += by.count(); }
    int activeTimerCount() const;

private:
    friend class VirtualTimer;
    void _register(VirtualTimer* timer);
    void _unregister(VirtualTimer* timer);

    qint64 _utcOffsetMs;
    qint64 _monotonicMs = 0;
    quint64 _sequence = 0;
    std::vector<VirtualTimer*> _timers;
};

class VirtualTimer : public Timer {
    Q_OBJECT
public:
    VirtualTimer(VirtualClock* clock, QObject* parent);
    ~VirtualTimer() override;

    void start(std::chrono::milliseconds interval) override;
    void stop() override;
    bool isActive() const override { return _active; }

private:
    friend class VirtualClock;
    VirtualClock* _clock;
    bool _active = false;
    qint64 _intervalMs = 0;
    qint64 _dueMs = 0;
    quint64 _order = 0;
};

} // namespace lumadrop
