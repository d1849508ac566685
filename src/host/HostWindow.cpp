/*
 * Sets up a frameless window at its default size and reveals it through bringToFront(), called
 * from outside or by the one-shot timer. Placing changes only the geometry, so it can come before
 * the first show.
 */
#include "host/HostWindow.h"

#include "app/WindowGeometry.h"
#include "ui/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace lumadrop {

HostWindow::HostWindow() {
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setTitle(WindowGeometry::kTitle);
    setColor(Theme::pageInk());
    setMinimumSize(QSize(WindowGeometry::kMinimumWidth, WindowGeometry::kMinimumHeight));
    resize(WindowGeometry::kWidth, WindowGeometry::kHeight);
    _showTimer.setSingleShot(true);
    // Showing the window does not stop the timer, so visibility is checked when it fires.
    connect(&_showTimer, &QTimer::timeout, this, [this] {
        if (!isVisible())
            bringToFront();
    });
}

void HostWindow::placeUnderCursor() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The area's own origin is passed along, because a second screen rarely starts at 0,0.
    const WindowGeometry::Rect placed = WindowGeometry::centred({area.x(), area.y(), area.width(), area.height()});
    setScreen(screen);
    setGeometry(placed.x, placed.y, placed.width, placed.height);
}

void HostWindow::startShowTimer() { _showTimer.start(kShowTimerMs); }

void HostWindow::bringToFront() {
    setOpacity(1);
    // A minimised window still counts as visible, so show() alone would not restore it.
    if (windowStates() & Qt::WindowMinimized)
        showNormal();
    else
        show();
    raise();
    requestActivate();
}

} // namespace lumadrop
