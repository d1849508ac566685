/*
 * Runs the reveal as a chain of callbacks: frame ends count down from 3 to 0, then a one-shot
 * timer of 350 ms raises the opacity, takes focus and calls done.
 */
#include "app/WindowReveal.h"

#include "core/Clock.h"

namespace lumadrop {

WindowReveal::WindowReveal(RevealTarget& target, Clock& clock, QObject* parent)
    : QObject(parent)
    , _target(target)
    , _clock(clock) {}

WindowReveal::~WindowReveal() = default;

void WindowReveal::showInvisible(std::function<void()> firstFrame) {
    _target.setOpacity(0);
    _target.show();
    _target.scheduleFrameIfIdle();
    _target.afterFrameEnd(std::move(firstFrame));
}

void WindowReveal::reveal(std::function<void()> done) {
    _done = std::move(done);
    _settle(kSettleFrames);
}

void WindowReveal::_settle(int framesLeft) {
    if (framesLeft > 0) {
        _target.scheduleFrameIfIdle();
        _target.afterFrameEnd([this, framesLeft] { _settle(framesLeft - 1); });
        return;
    }
    _delay = _clock.createTimer(this);
    _delay->setSingleShot(true);
    connect(_delay.get(), &Timer::timeout, this, [this] {
        _target.setOpacity(1);
        _target.focus();
        // Moved to a local first, so that a callback which calls reveal() again does not overwrite
        // the function being run.
        if (auto done = std::move(_done))
            done();
    });
    _delay->start(kSettleDelay);
}

} // namespace lumadrop
