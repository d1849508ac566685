/*
 * Declares the Clock that follows real system time and hands out timers that run in real time too.
 */
#pragma once

#include "core/Clock.h"

#include <QElapsedTimer>

namespace lumadrop {

class SystemClock : public Clock {
public:
    SystemClock();

    qint64 utcNowMs() const override;
    qint64 monotonicNowMs() const override;
    std::unique_ptr<Timer> createTimer(QObject* parent = nullptr) override;

private:
    QElapsedTimer _monotonic;
};

} // namespace lumadrop
