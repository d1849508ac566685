#pragma once

#include <functional>

namespace lumadrop {

// The window operations the reveal needs; the real one wraps a QQuickWindow.
class RevealTarget {
public:
    virtual ~RevealTarget() = default;
    virtual void setOpacity(double opacity) = 0;
    virtual void show() = 0;
    // Asks for a frame unless one is already scheduled or the window cannot draw.
    virtual void scheduleFrameIfIdle() = 0;
    // Calls done once the frame being drawn now (or the next one) has ended.
    virtual void afterFrameEnd(std::function<void()> done) = 0;
    virtual void focus() = 0;
};

} // namespace lumadrop
