/*
 * Keeps what the event filter consults at each close event: the window, the prevent flag and one
 * listener.
 */
#pragma once

#include "platform/ClosableWindow.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace lumadrop {

// A Qt window's close requests, seen through an event filter.
class QtClosableWindow : public QObject, public ClosableWindow {
    Q_OBJECT
public:
    explicit QtClosableWindow(QWindow* window, QObject* parent = nullptr);

    void setPreventClose(bool prevent) override { _prevent = prevent; }
    // Replaces the earlier listener; an empty function ends the notifications.
    void onCloseRequested(std::function<void()> listener) override { _listener = std::move(listener); }
    void hide() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Turns null when the window is destroyed, after which hide() does nothing.
    QPointer<QWindow> _window;
    bool _prevent = false;
    std::function<void()> _listener;
};

} // namespace lumadrop
