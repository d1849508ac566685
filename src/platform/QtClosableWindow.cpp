/*
 * Turns the watched window's close events into listener calls, and swallows those events while
 * closing is prevented.
 */
#include "platform/QtClosableWindow.h"

#include <QEvent>

namespace lumadrop {

QtClosableWindow::QtClosableWindow(QWindow* window, QObject* parent) : QObject(parent), _window(window) {
    if (_window)
        _window->installEventFilter(this);
}

void QtClosableWindow::hide() {
    if (_window)
        _window->hide();
}

bool QtClosableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // Read before the listener runs, so a listener that calls setPreventClose() affects the next
    // close request, not this one.
    const bool prevent = _prevent;
    if (prevent)
        event->ignore();
    if (_listener)
        _listener();
    return prevent;
}

} // namespace lumadrop
