#pragma once

#include "platform/AlertWindow.h"

#include <QPointer>
#include <QWindow>

namespace lumadrop {

// The app's main window for transfer alerts. Without a window (not built yet, or gone) it counts as in
// front, so that no toast is shown for a window that cannot be raised.
class QtAlertWindow : public AlertWindow {
public:
    explicit QtAlertWindow(QWindow* window = nullptr) : _window(window) {}

    void setWindow(QWindow* window) { _window = window; }

    bool isInFront() const override;
    void bringToFront() override;

private:
    QPointer<QWindow> _window;
};

} // namespace lumadrop
