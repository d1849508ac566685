#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// A rectangle with four different corner radii (Qt Quick 6.4's Rectangle has one): plates, buttons,
// capsules and focus rings.
class SignatureShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY shapeChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY shapeChanged)
    // [top-left, top-right, bottom-left, bottom-right]
    Q_PROPERTY(QVariantList radii READ radii WRITE setRadii NOTIFY shapeChanged)

public:
    explicit SignatureShape(QQuickItem* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    QColor borderColor() const { return _borderColor; }
    void setBorderColor(const QColor& color);
    double borderWidth() const { return _borderWidth; }
    void setBorderWidth(double width);
    QVariantList radii() const { return _radii; }
    void setRadii(const QVariantList& radii);

    void paint(QPainter* painter) override;

    // The outline of rect with the corner radii, each limited to half the shorter side.
    static QPainterPath path(const QRectF& rect, double topLeft, double topRight, double bottomLeft,
                             double bottomRight);

Q_SIGNALS:
    void shapeChanged();

private:
    QColor _color = Qt::transparent;
    QColor _borderColor = Qt::transparent;
    double _borderWidth = 0;
    QVariantList _radii{0, 0, 0, 0};
};

} // namespace lumadrop
