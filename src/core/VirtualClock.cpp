/*
 * Simulates time by stepping the monotonic count from one due timer to the next and emitting each
 * timeout on the way. Clock and timers point at each other without owning: a timer registers when
 * built and unregisters when destroyed, and a dying clock clears the timers' pointers.
 */
#include "core/VirtualClock.h"

#include <algorithm>

namespace lumadrop {

VirtualClock::VirtualClock(qint64 utcStartMs) : _utcOffsetMs(utcStartMs) {}

VirtualClock::~VirtualClock() {
    for (VirtualTimer* timer : _timers)
        timer->_clock = nullptr;
}

std::unique_ptr<Timer> VirtualClock::createTimer(QObject* parent) {
    return std::make_unique<VirtualTimer>(this, parent);
}

void VirtualClock::advance(std::chrono::milliseconds by) {
    // A negative step counts as zero.
    const qint64 target = _monotonicMs + std::max<qint64>(0, by.count());
    // The list is searched afresh after each timeout, because a slot may start, stop, create or
    // destroy timers.
    for (;;) {
        VirtualTimer* next = nullptr;
        for (VirtualTimer* timer : _timers) {
            if (!timer->_active || timer->_dueMs > target)
                continue;
            // Of timers due at the same moment, the one armed first fires first.
            if (!next || timer->_dueMs < next->_dueMs ||
                (timer->_dueMs == next->_dueMs && timer->_order < next->_order))
                next = timer;
        }
        if (!next)
            break;
        _monotonicMs = std::max(_monotonicMs, next->_dueMs);
        // The timer's state is settled before the signal, since a slot may restart or delete it.
        if (next->_singleShot) {
            next->_active = false;
        } else {
            // Moving at least 1 ms keeps a zero-interval timer from holding the loop forever. With
            // a 10 ms interval, advancing 25 from 0 fires at 10 and 20 and leaves 30 due.
            next->_dueMs += std::max<qint64>(1, next->_intervalMs);
            next->_order = ++_sequence;
        }
        Q_EMIT next->timeout();
    }
    _monotonicMs = target;
}

int VirtualClock::activeTimerCount() const {
    return int(std::count_if(_timers.begin(), _timers.end(), [](VirtualTimer* t) { return t->_active; }));
}

void VirtualClock::_register(VirtualTimer* timer) { _timers.push_back(timer); }

void VirtualClock::_unregister(VirtualTimer* timer) { std::erase(_timers, timer); }

VirtualTimer::VirtualTimer(VirtualClock* clock, QObject* parent) : Timer(parent), _clock(clock) {
    _clock->_register(this);
}

VirtualTimer::~VirtualTimer() {
    if (_clock)
        _clock->_unregister(this);
}

void VirtualTimer::start(std::chrono::milliseconds interval) {
    if (!_clock)
        return;
    _intervalMs = std::max<qint64>(0, interval.count());
    _dueMs = _clock->_monotonicMs + _intervalMs;
    _order = ++_clock->_sequence;
    _active = true;
}

void VirtualTimer::stop() { _active = false; }

} // namespace lumadrop
