#pragma once

namespace lumadrop {

// The main window as transfer alerts see it.
class AlertWindow {
public:
    virtual ~AlertWindow() = default;

    // Visible, not minimised and focused. True when that cannot be told, so that a broken query
    // suppresses toasts rather than shows them over the window.
    virtual bool isInFront() const = 0;
    // Restores a minimised window, shows it and gives it the keyboard focus; failures are ignored.
    virtual void bringToFront() = 0;
};

} // namespace lumadrop
