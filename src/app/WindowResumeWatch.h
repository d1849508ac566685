#pragma once

#include <QObject>
#include <QWindow>

namespace lumadrop {

// Tells when the user comes back to a window they had put away: un-minimised, or shown again after being
// hidden (to the tray). Focus moving between windows, a closed file picker or alt-tab is not coming back:
// on Linux activation changes all the time, and treating it as a resume restarted the network side and
// took the focus out of fields.
class WindowResumeWatch : public QObject {
    Q_OBJECT
public:
    explicit WindowResumeWatch(QWindow* window = nullptr, QObject* parent = nullptr);

    void onVisibilityChanged(QWindow::Visibility visibility);

Q_SIGNALS:
    void resumed();

private:
    // The window has been on screen once (its first showing is the start, not a return).
    bool _seen = false;
    bool _away = false;
};

} // namespace lumadrop
