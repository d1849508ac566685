#include "platform/QtAlertWindow.h"

namespace lumadrop {

bool QtAlertWindow::isInFront() const {
    if (!_window)
        return true;
    return _window->isVisible() && !(_window->windowStates() & Qt::WindowMinimized) && _window->isActive();
}

void QtAlertWindow::bringToFront() {
    if (!_window)
        return;
    if (_window->windowStates() & Qt::WindowMinimized)
        _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    // A window started hidden (at login) may still be transparent from the reveal's first step.
    _window->setOpacity(1);
    _window->show();
    _window->raise();
    _window->requestActivate();
}

} // namespace lumadrop
