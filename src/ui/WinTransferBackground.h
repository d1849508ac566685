#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The transfer page's backdrop: a vertical gradient and, when the live background is on, four soft
// volumes of accent light placed by the atmosphere's phases and the pointer. The grain is a layer of its own.
class WinTransferBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool live MEMBER _live NOTIFY inputsChanged)
    Q_PROPERTY(double phaseA MEMBER _phaseA NOTIFY inputsChanged)
    Q_PROPERTY(double phaseB MEMBER _phaseB NOTIFY inputsChanged)
    Q_PROPERTY(double pointerX MEMBER _pointerX NOTIFY inputsChanged)
    Q_PROPERTY(double pointerY MEMBER _pointerY NOTIFY inputsChanged)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(double strength MEMBER _strength NOTIFY inputsChanged)
    Q_PROPERTY(QColor accent MEMBER _accent NOTIFY inputsChanged)
    Q_PROPERTY(QColor accentSoft MEMBER _accentSoft NOTIFY inputsChanged)
    Q_PROPERTY(QColor accentMid MEMBER _accentMid NOTIFY inputsChanged)
    Q_PROPERTY(QColor accentDeep MEMBER _accentDeep NOTIFY inputsChanged)

public:
    static constexpr double kTextureDivisor = 3;
    // The page glides its intensity over 700 ms on every display frame, but a whole unit of intensity changes
    // the light by at most 8.4 levels (any accent, vivid strength): the light repaints only once the intensity
    // has moved this far from what it shows (0.84 of a level at most, like a step of its drift),
    static constexpr double kIntensityStep = 0.1;
    // and once more, exactly, when the glide has been still this long.
    static constexpr int kSettleMs = 100;

    explicit WinTransferBackground(QQuickItem* parent = nullptr);

    double intensity() const { return _intensity; }
    void setIntensity(double intensity);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void inputsChanged();
    void intensityChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool _live = true;
    double _phaseA = 0.18;
    double _phaseB = 0.37;
    double _pointerX = 0;
    double _pointerY = 0;
    double _intensity = 0;
    double _strength = 1.0;
    QColor _accent;
    QColor _accentSoft;
    QColor _accentMid;
    QColor _accentDeep;
    double _paintedIntensity = 0;
    QBasicTimer _settle;
};

} // namespace lumadrop
