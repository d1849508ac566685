#pragma once

namespace lumadrop {

// The motion rule every screen animation goes through.
struct Motion {
    // 1 ms under reduced motion; otherwise half the base, rounded to a whole millisecond, at least 1.
    static int duration(int baseMs, bool reduced) {
        if (reduced)
            return 1;
        const int halved = (baseMs + 1) / 2;
        return halved < 1 ? 1 : halved;
    }
};

} // namespace lumadrop
