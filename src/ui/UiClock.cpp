/*
 * Hands out the installed clock while there is one, otherwise a single system clock that all
 * callers share.
 */
#include "ui/UiClock.h"

#include "core/SystemClock.h"

namespace lumadrop {

namespace {
Clock* installed = nullptr;
}

Clock& UiClock::get() {
    static SystemClock system;
    return installed ? *installed : system;
}

void UiClock::install(Clock* clock) { installed = clock; }

} // namespace lumadrop
