#include "ui/WindowControls.h"

namespace lumadrop {

WindowControls::WindowControls(QObject* parent) : QObject(parent) {}

void WindowControls::setWindow(QQuickWindow* window) {
    if (window == _window)
        return;
    disconnect(_stateConnection);
    _window = window;
    if (_window)
        _stateConnection = connect(_window, &QWindow::windowStateChanged, this, &WindowControls::_sync);
    _sync();
    Q_EMIT windowChanged();
}

void WindowControls::_sync() {
    const bool maximized = _window && (_window->windowStates() & Qt::WindowMaximized);
    if (maximized == _maximized)
        return;
    _maximized = maximized;
    Q_EMIT maximizedChanged();
}

void WindowControls::minimize() {
    if (_window)
        _window->showMinimized();
}

void WindowControls::toggleMaximize() {
    if (!_window)
        return;
    if (_window->windowStates() & Qt::WindowMaximized)
        _window->showNormal();
    else
        _window->showMaximized();
    _sync();
}

void WindowControls::close() {
    if (_window)
        _window->close();
}

bool WindowControls::startMove() { return _window && _window->startSystemMove(); }

bool WindowControls::startResize(int edges) {
    return _window && _window->startSystemResize(static_cast<Qt::Edges>(edges));
}

} // namespace lumadrop
