#pragma once

namespace lumadrop {

class Clock;

// The clock that controllers created by QML use: the system's, unless a test installs its own.
class UiClock {
public:
    static Clock& get();
    // Null restores the system clock. The clock must outlive every controller created meanwhile.
    static void install(Clock* clock);
};

} // namespace lumadrop
