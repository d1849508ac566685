#include "receive/WinReceiveState.h"

namespace lumadrop {

WinReceiveState WinReceiveState::copyWith(int secondsLeft) const {
    Fields next = _fields;
    next.secondsLeft = secondsLeft;
    return WinReceiveState(std::move(next));
}

} // namespace lumadrop
