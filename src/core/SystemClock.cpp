/*
 * Reads wall time from the system and monotonic time from a timer started at construction, so
 * monotonic values count from there.
 */
#include "core/SystemClock.h"

#include "core/SystemTimer.h"

namespace lumadrop {

SystemClock::SystemClock() { _monotonic.start(); }

qint64 SystemClock::utcNowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 SystemClock::monotonicNowMs() const { return _monotonic.elapsed(); }

std::unique_ptr<Timer> SystemClock::createTimer(QObject* parent) { return std::make_unique<SystemTimer>(parent); }

} // namespace lumadrop
