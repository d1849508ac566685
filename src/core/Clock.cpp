/*
 * Builds one-shot callbacks on createTimer().
 */
#include "core/Clock.h"

namespace lumadrop {

void Clock::singleShot(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    // Released because the timer outlives this call and deletes itself after firing.
    Timer* timer = createTimer(context).release();
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        // Deletion is deferred to the event loop, so the lambda holding fn survives the call
        // below.
        timer->deleteLater();
        fn();
    });
    timer->start(delay);
}

} // namespace lumadrop
