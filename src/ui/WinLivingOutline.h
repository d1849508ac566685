#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The shimmering outline drawn over a control: a rounded rectangle stroked with a slowly turning sweep
// gradient. The phase (0..1 over 9 s) advances while `running` (the host clears it when the window is not
// shown or motion is reduced) and stands where it was otherwise; it can also be set from outside.
class WinLivingOutline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    static constexpr int kPeriodMs = 9000;
    static constexpr double kStrokeWidth = 1.35;
    // The turn is so slow that it needs no display-rate frames: at 4 steps a second a step changes no pixel
    // of any outline (chip, dock, footer; every accent) by more than 0.68 of one 8-bit level, and shifts
    // the sweep by at most 0.73 px and a corner by 0.11 px; 3 a second reaches 0.9 level and 1 px, 2 a second
    // 1.35 levels (bench/README.md). Every outline steps on one shared timer, so they share their frames.
    static constexpr int kStepMs = 250;

    explicit WinLivingOutline(QQuickItem* parent = nullptr);
    ~WinLivingOutline() override;

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    double phase() const { return _phase; }
    void setPhase(double phase);
    bool running() const { return _running; }
    void setRunning(bool running);

    // The phase elapsedMs later, continuing over the end of the cycle.
    static double advanced(double phase, qint64 elapsedMs);

    // min(0.46 × height, 28) + 1.5 × sin(2πt)
    static double cornerRadius(double height, double phase);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();
    void phaseChanged();
    void runningChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void _updateTicking();
    void _step();

    QColor _color;
    double _phase = 0;
    bool _running = false;
    QMetaObject::Connection _ticks; // to the shared step timer, while running and visible
    qint64 _steppedAtMs = 0;
};

} // namespace lumadrop
