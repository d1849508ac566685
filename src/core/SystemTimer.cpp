/*
 * Wraps a QTimer and passes its timeout on as the base class signal.
 */
#include "core/SystemTimer.h"

namespace lumadrop {

SystemTimer::SystemTimer(QObject* parent) : Timer(parent) {
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &Timer::timeout);
}

void SystemTimer::start(std::chrono::milliseconds interval) {
    // Applied at each start, so a changed setting waits for the next start.
    _timer.setSingleShot(_singleShot);
    _timer.start(interval);
}

void SystemTimer::stop() { _timer.stop(); }

bool SystemTimer::isActive() const { return _timer.isActive(); }

} // namespace lumadrop
