#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The batch footer's draining wave: the region left of a wavy edge at value × width. The caller animates
// value (gliding over a second) and phase (0 to 1 every kWavePeriodMs, standing at kStillPhase under
// reduced motion).
class CountdownFill : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The rounded ends of the footer it fills: nothing is drawn outside them.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    static constexpr int kWavePeriodMs = 7200;
    static constexpr double kStillPhase = 0.25;
    static constexpr double kMaxAmplitude = 3.2;
    static constexpr int kEdgePoints = 25;

    explicit CountdownFill(QQuickItem* parent = nullptr);

    // Empty for nothing to draw; the whole rectangle from 0.995 on.
    static QPolygonF outline(double width, double height, double value, double phase);

    double value() const { return _value; }
    void setValue(double value);
    double phase() const { return _phase; }
    void setPhase(double phase);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    double cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(double radius);
    // The filled region: the outline within the rounded rectangle of the item.
    static QPainterPath region(double width, double height, double value, double phase, double cornerRadius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void valueChanged();
    void phaseChanged();
    void colorChanged();
    void cornerRadiusChanged();

private:
    double _value = 0;
    double _phase = 0;
    QColor _color;
    double _cornerRadius = 0;
};

} // namespace lumadrop
