#include "ui/WinLivingOutline.h"

#include <QConicalGradient>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace lumadrop {

namespace {

// One timer for every outline that turns, so that the outlines on screen step in the same frame, and none
// at all while no outline turns.
struct StepTimer {
    QPointer<QTimer> timer;
    QElapsedTimer clock;
    int users = 0;
};

StepTimer& stepTimer() {
    static StepTimer shared;
    if (!shared.timer) {
        shared.timer = new QTimer(QCoreApplication::instance());
        shared.timer->setTimerType(Qt::PreciseTimer);
        shared.timer->setInterval(WinLivingOutline::kStepMs);
        shared.clock.start();
        shared.users = 0;
    }
    return shared;
}

} // namespace

WinLivingOutline::WinLivingOutline(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

WinLivingOutline::~WinLivingOutline() {
    _running = false;
    _updateTicking();
}

void WinLivingOutline::setColor(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    update();
    Q_EMIT colorChanged();
}

void WinLivingOutline::setPhase(double phase) {
    if (phase == _phase)
        return;
    _phase = phase;
    update();
    Q_EMIT phaseChanged();
}

void WinLivingOutline::setRunning(bool running) {
    if (running == _running)
        return;
    _running = running;
    _updateTicking();
    Q_EMIT runningChanged();
}

double WinLivingOutline::advanced(double phase, qint64 elapsedMs) {
    return std::fmod(phase + double(elapsedMs) / kPeriodMs, 1.0);
}

void WinLivingOutline::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged)
        _updateTicking();
}

// An outline that cannot be seen (its control hidden) asks for no frames either.
void WinLivingOutline::_updateTicking() {
    const bool ticking = _running && isVisible();
    if (ticking == bool(_ticks))
        return;
    StepTimer& steps = stepTimer();
    if (ticking) {
        _steppedAtMs = steps.clock.elapsed();
        _ticks = connect(steps.timer, &QTimer::timeout, this, &WinLivingOutline::_step);
        if (steps.users++ == 0)
            steps.timer->start();
    } else {
        disconnect(_ticks);
        _ticks = {};
        if (--steps.users == 0)
            steps.timer->stop();
    }
}

// The phase follows the time that passed, so a late step does not slow the turn down.
void WinLivingOutline::_step() {
    const qint64 now = stepTimer().clock.elapsed();
    setPhase(advanced(_phase, now - _steppedAtMs));
    _steppedAtMs = now;
}

double WinLivingOutline::cornerRadius(double height, double phase) {
    return std::min(0.46 * height, 28.0) + 1.5 * std::sin(2 * M_PI * phase);
}

void WinLivingOutline::paint(QPainter* painter) {
    const QRectF rect = boundingRect().adjusted(1, 1, -1, -1);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const auto at = [](QColor c, double alpha) {
        c.setAlphaF(alpha);
        return c;
    };
    // Qt's conical angle is in degrees, counter-clockwise; the turn is 0.12 × 2πt radians.
    QConicalGradient sweep(rect.center(), -qRadiansToDegrees(0.12 * 2 * M_PI * _phase));
    sweep.setColorAt(0, at(_color, 0.14));
    sweep.setColorAt(1.0 / 3, at(_color, 0.52));
    sweep.setColorAt(2.0 / 3, at(Qt::white, 0.20));
    sweep.setColorAt(1, at(_color, 0.14));
    const double radius = std::max(0.0, std::min(cornerRadius(height(), _phase), rect.height() / 2));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(sweep), kStrokeWidth));
    painter->drawRoundedRect(rect, radius, radius);
}

} // namespace lumadrop
