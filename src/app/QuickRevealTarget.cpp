#include "app/QuickRevealTarget.h"

namespace lumadrop {

QuickRevealTarget::QuickRevealTarget(QQuickWindow* window, QObject* parent) : QObject(parent), _window(window) {}

void QuickRevealTarget::setOpacity(double opacity) {
    if (_window)
        _window->setOpacity(opacity);
}

void QuickRevealTarget::show() {
    if (_window)
        _window->show();
}

void QuickRevealTarget::scheduleFrameIfIdle() {
    // update() coalesces with a frame already scheduled and does nothing for a window that cannot draw.
    if (_window && _window->isExposed())
        _window->update();
}

void QuickRevealTarget::afterFrameEnd(std::function<void()> done) {
    if (!_window)
        return;
    // frameSwapped may come from the render thread: the context object queues the call to this thread.
    connect(_window, &QQuickWindow::frameSwapped, this, std::move(done), Qt::SingleShotConnection);
}

void QuickRevealTarget::focus() {
    if (!_window)
        return;
    _window->raise();
    _window->requestActivate();
}

} // namespace lumadrop
