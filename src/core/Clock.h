#pragma once

#include "core/Timer.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace lumadrop {

// UTC time, monotonic time and timers, injected wherever a service measures or waits.
class Clock {
public:
    virtual ~Clock() = default;

    virtual qint64 utcNowMs() const = 0;
    // Milliseconds on a clock that never jumps; its origin is arbitrary.
    virtual qint64 monotonicNowMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer(QObject* parent = nullptr) = 0;

    QDateTime utcNow() const { return QDateTime::fromMSecsSinceEpoch(utcNowMs(), Qt::UTC); }

    // Runs fn once after the delay unless context is destroyed first.
    void singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn);
};

} // namespace lumadrop
