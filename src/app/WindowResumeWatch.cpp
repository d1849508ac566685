/*
 * Turns visibility changes into one resumed signal per return: hiding or minimising arms _away
 * only once the window has been seen, and the next visible state disarms it and emits.
 */
#include "app/WindowResumeWatch.h"

namespace lumadrop {

WindowResumeWatch::WindowResumeWatch(QWindow* window, QObject* parent) : QObject(parent) {
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &WindowResumeWatch::onVisibilityChanged);
}

void WindowResumeWatch::onVisibilityChanged(QWindow::Visibility visibility) {
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized) {
        _away = _seen;
        return;
    }
    const bool back = _away;
    _seen = true;
    _away = false;
    if (back)
        Q_EMIT resumed();
}

} // namespace lumadrop
