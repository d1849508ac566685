/*
 * Carries out the reveal's steps on a Qt Quick window that it does not own.
 */
#pragma once

#include "app/RevealTarget.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

namespace lumadrop {

// The reveal's window operations on a Qt Quick window.
class QuickRevealTarget : public QObject, public RevealTarget {
    Q_OBJECT
public:
    explicit QuickRevealTarget(QQuickWindow* window, QObject* parent = nullptr);

    void setOpacity(double opacity) override;
    void show() override;
    void scheduleFrameIfIdle() override;
    void afterFrameEnd(std::function<void()> done) override;
    void focus() override;

private:
    // Becomes null when the window is destroyed; the operations check it and then do nothing.
    QPointer<QQuickWindow> _window;
};

} // namespace lumadrop
