#pragma once

#include <QQuickView>
#include <QTimer>

namespace lumadrop {

// The main window: frameless, hidden until the app reveals it, placed on the screen under the cursor.
class HostWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr int kShowTimerMs = 10000;

    HostWindow();

    // Centres the window in the work area of the screen under the cursor (or the primary screen).
    void placeUnderCursor();
    // Shows the window after the timer unless the app did it first.
    void startShowTimer();
    // Another start asked for the window: shown, restored if minimised, raised and focused.
    void bringToFront();

private:
    QTimer _showTimer;
};

} // namespace lumadrop
