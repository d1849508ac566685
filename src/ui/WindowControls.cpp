/*
 * Forwards title-bar requests to one window and mirrors that window's state into two cached flags.
 * A state signal, a filtered event, a maximise toggle or a change of window all lead to _sync,
 * which compares fresh values with the cache and signals just the differences. The window is held
 * weakly, so requests check it first and do nothing, or answer false, when it is gone.
 */
#include "ui/WindowControls.h"

#include <QEvent>

namespace lumadrop {

WindowControls::WindowControls(QObject* parent) : QObject(parent) {}

void WindowControls::setWindow(QQuickWindow* window) {
    if (window == _window)
        return;
    // Cut before the pointer changes, or the previous window's state changes would keep calling
    // _sync.
    disconnect(_stateConnection);
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window) {
        _stateConnection = connect(_window, &QWindow::windowStateChanged, this, &WindowControls::_sync);
        // Expose events also come when the window manager unmaps or maps the window behind Qt's back.
        _window->installEventFilter(this);
    }
    // Runs before windowChanged, so its listeners already read the new window's flags; with a null
    // window both become false.
    _sync();
    Q_EMIT windowChanged();
}

bool WindowControls::eventFilter(QObject* watched, QEvent* event) {
    // Queued because a filter sees the event before the window does: a direct call would read the
    // state from before it.
    if (watched == _window &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Hide || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &WindowControls::_sync, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void WindowControls::_sync() {
    const bool maximized = _window && (_window->windowStates() & Qt::WindowMaximized);
    if (maximized != _maximized) {
        _maximized = maximized;
        Q_EMIT maximizedChanged();
    }
    const bool exposed = _window && _window->isExposed() && !(_window->windowStates() & Qt::WindowMinimized);
    if (exposed != _exposed) {
        _exposed = exposed;
        Q_EMIT exposedChanged();
    }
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
    // The flags add up for corners: 1 + 4 = 5 resizes from the top right.
    return _window && _window->startSystemResize(static_cast<Qt::Edges>(edges));
}

} // namespace lumadrop
