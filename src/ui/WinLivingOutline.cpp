#include "ui/WinLivingOutline.h"

#include <QConicalGradient>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace lumadrop {

WinLivingOutline::WinLivingOutline(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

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
