/*
 * Derives both phases from the time spent ticking, read off the monotonic clock whenever a phase
 * is asked for. The timer only announces that they moved, so a late tick causes no drift. Both
 * setters go through _update(), which starts or ends a run when ticking() has changed.
 */
#include "ui/AtmosphereClock.h"

#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace lumadrop {

AtmosphereClock::AtmosphereClock(Clock& clock, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _timer(clock.createTimer(this)) {
    connect(_timer.get(), &Timer::timeout, this, &AtmosphereClock::phasesChanged);
}

// Defined here because the header only declares Timer, and the unique_ptr needs the whole type to
// delete it.
AtmosphereClock::~AtmosphereClock() = default;

bool AtmosphereClock::ticking() const { return _active && !_reduced; }

void AtmosphereClock::setActive(bool active) {
    if (active == _active)
        return;
    _active = active;
    _update();
}

void AtmosphereClock::setReduced(bool reduced) {
    if (reduced == _reduced)
        return;
    _reduced = reduced;
    _update();
    // The pointer offsets read as 0 while reduced, so the flag alone can change them.
    Q_EMIT pointerChanged();
}

void AtmosphereClock::_update() {
    const qint64 now = _clock.monotonicNowMs();
    if (ticking() && _runningSinceMs < 0) {
        _runningSinceMs = now;
        _timer->start(std::chrono::milliseconds(kTickMs));
    } else if (!ticking() && _runningSinceMs >= 0) {
        // Banks the finished run, so the next one continues from it and the pause is not counted.
        _accumulatedMs += now - _runningSinceMs;
        _runningSinceMs = -1;
        _timer->stop();
    }
    Q_EMIT activeChanged();
    Q_EMIT phasesChanged();
}

double AtmosphereClock::_elapsedSeconds() const {
    qint64 ms = _accumulatedMs;
    if (_runningSinceMs >= 0)
        ms += _clock.monotonicNowMs() - _runningSinceMs;
    return ms / 1000.0;
}

double AtmosphereClock::phaseA() const {
    // Wraps at 1: after 41.5 s, half a period, 0.18 has become 0.68.
    return _reduced ? kStartA : std::fmod(_elapsedSeconds() / kPeriodA + kStartA, 1.0);
}

double AtmosphereClock::phaseB() const {
    return _reduced ? kStartB : std::fmod(_elapsedSeconds() / kPeriodB + kStartB, 1.0);
}

void AtmosphereClock::pointerMoved(double x, double y, double width, double height) {
    if (_reduced)
        return;
    // Maps the width to -1..1 with 0 at the centre: x = 300 of 400 gives 0.5. The max keeps a zero
    // width from dividing by 0.
    _pointerX = (x / std::max(width, 1.0) - 0.5) * 2;
    _pointerY = (y / std::max(height, 1.0) - 0.5) * 2;
    Q_EMIT pointerChanged();
}

void AtmosphereClock::pointerLeft() {
    _pointerX = 0;
    _pointerY = 0;
    Q_EMIT pointerChanged();
}

} // namespace lumadrop
