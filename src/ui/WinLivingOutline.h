#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The shimmering outline drawn over a control: a rounded rectangle stroked with a slowly turning sweep
// gradient. The phase (0..1 over 9 s) is driven from outside and stands at 0 under reduced motion.
class WinLivingOutline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)

public:
    static constexpr int kPeriodMs = 9000;
    static constexpr double kStrokeWidth = 1.35;

    explicit WinLivingOutline(QQuickItem* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    double phase() const { return _phase; }
    void setPhase(double phase);

    // min(0.46 × height, 28) + 1.5 × sin(2πt)
    static double cornerRadius(double height, double phase);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();
    void phaseChanged();

private:
    QColor _color;
    double _phase = 0;
};

} // namespace lumadrop
