/*
 * Builds the filled shape in two static steps that need no item: outline() gives the polygon with
 * the wavy right edge, and region() cuts it to the rounded ends. paint() only fills the result.
 * Each setter ignores an unchanged value, and otherwise signals and asks for a repaint.
 */
#include "ui/CountdownFill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumadrop {

// Has the painter antialias by default; paint() sets no render hint itself.
CountdownFill::CountdownFill(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QPolygonF CountdownFill::outline(double width, double height, double value, double phase) {
    if (value <= 0 || width <= 0 || height <= 0)
        return {};
    if (value >= 0.995)
        return QPolygonF(QRectF(0, 0, width, height));
    const double x0 = value * width;
    // Keeps the wave inside the item near both ends: at width 200 and value 0.01, x0 is 2, so the
    // amplitude drops from 3.2 to 2 and the edge stays within 0 to 4.
    const double amplitude = std::min({x0, width - x0, kMaxAmplitude});
    QPolygonF polygon;
    polygon << QPointF(0, 0) << QPointF(x0, 0);
    const double pi = std::numbers::pi;
    for (int i = 0; i < kEdgePoints; ++i) {
        const double step = double(i) / (kEdgePoints - 1);
        // 25 points run from top to bottom over 1.45π, a little under three quarters of a wave.
        // Phase 0 and phase 1 give the same edge, so the animation loops without a jump.
        polygon << QPointF(x0 + amplitude * std::sin(step * 1.45 * pi + 2 * pi * phase), step * height);
    }
    polygon << QPointF(0, height);
    return polygon;
}

void CountdownFill::setValue(double value) {
    // The tolerance is relative, so next to 0 only an exact 0 counts as equal and the last step
    // down to 0 is still taken.
    if (qFuzzyCompare(value, _value))
        return;
    _value = value;
    Q_EMIT valueChanged();
    update();
}

void CountdownFill::setPhase(double phase) {
    if (qFuzzyCompare(phase, _phase))
        return;
    _phase = phase;
    Q_EMIT phaseChanged();
    update();
}

void CountdownFill::setColor(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    Q_EMIT colorChanged();
    update();
}

void CountdownFill::setCornerRadius(double radius) {
    if (qFuzzyCompare(radius, _cornerRadius))
        return;
    _cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

QPainterPath CountdownFill::region(double width, double height, double value, double phase, double cornerRadius) {
    const QPolygonF polygon = outline(width, height, value, phase);
    if (polygon.isEmpty())
        return {};
    QPainterPath fill;
    fill.addPolygon(polygon);
    fill.closeSubpath();
    if (cornerRadius <= 0)
        return fill;
    // Intersected as paths, not clipped, so that the rounded ends stay antialiased.
    QPainterPath ends;
    ends.addRoundedRect(QRectF(0, 0, width, height), cornerRadius, cornerRadius);
    return fill.intersected(ends);
}

void CountdownFill::paint(QPainter* painter) {
    const QPainterPath fill = region(width(), height(), _value, _phase, _cornerRadius);
    if (fill.isEmpty())
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(_color);
    painter->drawPath(fill);
}

} // namespace lumadrop
