#pragma once

#include "app/RevealTarget.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace lumadrop {

class Clock;
class Timer;

// Brings the window from invisible to visible once a few frames have settled, so that the user never
// sees a half-built first picture.
class WindowReveal : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleFrames = 3;
    static constexpr std::chrono::milliseconds kSettleDelay{350};

    WindowReveal(RevealTarget& target, Clock& clock, QObject* parent = nullptr);
    ~WindowReveal() override;

    // Shows the window at opacity 0 and calls firstFrame after its first frame.
    void showInvisible(std::function<void()> firstFrame);
    // The frames, the delay, then opacity 1 and focus.
    void reveal(std::function<void()> done);

private:
    void _settle(int framesLeft);

    RevealTarget& _target;
    Clock& _clock;
    std::unique_ptr<Timer> _delay;
    std::function<void()> _done;
};

} // namespace lumadrop
