/*
 * Runs one notice through shown, leaving and gone. show() starts a single-shot timer that ends in
 * dismiss(), which removes the notice at once under reduced motion or else marks it leaving until
 * the view calls exitFinished().
 */
#include "ui/SnackController.h"

#include "core/Clock.h"
#include "ui/Screens.h"

#include <QQmlEngine>

namespace lumadrop {

SnackController::SnackController(Clock& clock, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _timer(clock.createTimer(this)) {
    _timer->setSingleShot(true);
    connect(_timer.get(), &Timer::timeout, this, &SnackController::dismiss);
}

SnackController::~SnackController() = default;

SnackController* SnackController::create(QQmlEngine* engine, QJSEngine*) {
    Screens* screens = Screens::of(engine);
    if (!screens)
        return nullptr;
    // Keeps the QML engine from deleting an object that belongs to Screens.
    QQmlEngine::setObjectOwnership(screens->snack(), QQmlEngine::CppOwnership);
    return screens->snack();
}

void SnackController::show(const QString& message, int durationMs, const QString& tone, double bottom, double left) {
    // A notice on screen goes at once, without its exit: the new serial restarts the view.
    _timer->stop();
    _present = true;
    _leaving = false;
    ++_serial;
    _message = message;
    _tone = tone;
    _bottom = bottom;
    _left = left;
    _durationMs = durationMs;
    _timer->start(std::chrono::milliseconds(durationMs));
    Q_EMIT noticeChanged();
}

void SnackController::hoverEntered() {
    if (_present && !_leaving)
        _timer->stop();
}

void SnackController::hoverExited() {
    // Starts the full duration again, not the remainder: a 4000 ms notice left after 3000 ms stays
    // another 4000.
    if (_present && !_leaving)
        _timer->start(std::chrono::milliseconds(_durationMs));
}

void SnackController::dismiss() {
    _timer->stop();
    if (!_present || _leaving)
        return;
    if (_reduceMotion) {
        _remove();
        return;
    }
    _leaving = true;
    Q_EMIT noticeChanged();
}

void SnackController::exitFinished(int serial) {
    // An exit ending after a newer show() carries an old serial, say 3 against 4, and must not
    // remove the new notice.
    if (serial == _serial && _leaving)
        _remove();
}

void SnackController::_remove() {
    _present = false;
    _leaving = false;
    Q_EMIT noticeChanged();
}

} // namespace lumadrop
