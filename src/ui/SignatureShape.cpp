/*
 * Paints a filled, optionally outlined rectangle with a separate radius for each corner. A setter
 * ignores an equal value and otherwise emits shapeChanged, which the constructor ties to update(),
 * so a changed property schedules a repaint. paint() makes room for the border and leaves the
 * outline to path().
 */
#include "ui/SignatureShape.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumadrop {

SignatureShape::SignatureShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SignatureShape::shapeChanged, this, [this] { update(); });
}

void SignatureShape::setColor(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    Q_EMIT shapeChanged();
}

void SignatureShape::setBorderColor(const QColor& color) {
    if (color == _borderColor)
        return;
    _borderColor = color;
    Q_EMIT shapeChanged();
}

void SignatureShape::setBorderWidth(double width) {
    if (width == _borderWidth)
        return;
    _borderWidth = width;
    Q_EMIT shapeChanged();
}

void SignatureShape::setRadii(const QVariantList& radii) {
    if (radii == _radii)
        return;
    _radii = radii;
    Q_EMIT shapeChanged();
}

QPainterPath SignatureShape::path(const QRectF& rect, double topLeft, double topRight, double bottomLeft,
                                  double bottomRight) {
    // In a 100 by 40 rect the limit is 20, so a radius of 30 becomes 20 and neighbouring corners
    // cannot overlap.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const auto clamp = [limit](double r) { return std::clamp(r, 0.0, limit); };
    const double tl = clamp(topLeft), tr = clamp(topRight), bl = clamp(bottomLeft), br = clamp(bottomRight);
    QPainterPath p;
    // Runs clockwise from the end of the top-left corner. arcTo takes the box of the whole circle,
    // hence 2 * radius, and a negative sweep turns clockwise.
    p.moveTo(rect.left() + tl, rect.top());
    p.lineTo(rect.right() - tr, rect.top());
    p.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    p.lineTo(rect.right(), rect.bottom() - br);
    p.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    p.lineTo(rect.left() + bl, rect.bottom());
    p.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    p.lineTo(rect.left(), rect.top() + tl);
    p.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    p.closeSubpath();
    return p;
}

void SignatureShape::paint(QPainter* painter) {
    const auto radius = [this](int i) { return i < _radii.size() ? _radii.at(i).toDouble() : 0.0; };
    // A stroke is centred on its path, so a border of 2 needs an inset of 1 to stay within the
    // item.
    const double inset = _borderColor.alpha() > 0 ? _borderWidth / 2 : 0;
    const QRectF rect = boundingRect().adjusted(inset, inset, -inset, -inset);
    // The inset can use up a small item, and std::clamp in path() must not get a negative limit.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(_color);
    // A QPen of width 0 still draws a hairline, so no border needs NoPen.
    painter->setPen(_borderWidth > 0 && _borderColor.alpha() > 0 ? QPen(_borderColor, _borderWidth) : QPen(Qt::NoPen));
    painter->drawPath(path(rect, radius(0), radius(1), radius(2), radius(3)));
}

} // namespace lumadrop
