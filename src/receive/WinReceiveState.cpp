/*
 * Derives the next countdown state by copying the current one and replacing secondsLeft alone.
 */
#include "receive/WinReceiveState.h"

namespace lumadrop {

WinReceiveState WinReceiveState::copyWith(int secondsLeft) const {
    WinReceiveState next = *this;
    next._fields.secondsLeft = secondsLeft;
    return next;
}

} // namespace lumadrop
