/*
 * Paints the transfer page's backdrop: a dark vertical gradient and, while live, four large soft
 * ellipses that drift with two phases and lean with the pointer. Most inputs ask for a repaint as
 * soon as they change. Intensity is treated apart: setIntensity() repaints at once for a large
 * enough difference from what was last painted and leaves smaller ones to a timer. paint() records
 * the intensity it used, and both decisions depend on that record.
 */
#include "ui/WinTransferBackground.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimerEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace lumadrop {

namespace {

struct Volume {
    QPointF centre;
    double sx, sy, r, rotation;
    QColor inner, middle;
};

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return c;
}

// The painter applies these in reverse: the circle is first stretched along its own axes, then
// turned, then moved to its centre. The gradient is stretched with it, so the fade reaches zero at
// the ellipse's edge. Saving and restoring keeps one volume's transform out of the next.
void drawVolume(QPainter* p, const Volume& v) {
    p->save();
    p->translate(v.centre);
    p->rotate(v.rotation * 180.0 / M_PI);
    p->scale(v.sx, v.sy);
    QRadialGradient g(QPointF(0, 0), v.r);
    g.setColorAt(0, v.inner);
    g.setColorAt(0.42, v.middle);
    g.setColorAt(1, Qt::transparent);
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawEllipse(QPointF(0, 0), v.r, v.r);
    p->restore();
}

} // namespace

WinTransferBackground::WinTransferBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &WinTransferBackground::inputsChanged, this, [this] { update(); });
    // The light is soft: painted at a fraction of the size and scaled up smoothly, it repaints at every
    // atmosphere step at a ninth of the cost.
    const auto resizeTexture = [this] {
        // Rounded up so that a very small item still gets a pixel. paint() goes on working in item
        // units, since Qt applies the scale itself.
        setTextureSize(QSize(qCeil(width() / kTextureDivisor), qCeil(height() / kTextureDivisor)));
    };
    connect(this, &QQuickItem::widthChanged, this, resizeTexture);
    connect(this, &QQuickItem::heightChanged, this, resizeTexture);
}

void WinTransferBackground::setIntensity(double intensity) {
    if (intensity == _intensity)
        return;
    _intensity = intensity;
    // Measured against the painted value and not the previous one, so that small changes add up:
    // of two rises by half a step each, the first waits and the second repaints.
    if (std::abs(_intensity - _paintedIntensity) >= kIntensityStep)
        update();
    else
        _settle.start(kSettleMs, this);
    Q_EMIT intensityChanged();
}

void WinTransferBackground::timerEvent(QTimerEvent* event) {
    if (event->timerId() != _settle.timerId()) {
        QQuickPaintedItem::timerEvent(event);
        return;
    }
    // This timer repeats until stopped, and one shot is enough. A repaint in the meantime may have
    // caught up already, hence the comparison.
    _settle.stop();
    if (_intensity != _paintedIntensity)
        update();
}

void WinTransferBackground::paint(QPainter* painter) {
    _paintedIntensity = _intensity;
    const double w = width(), h = height();
    QLinearGradient vertical(0, 0, 0, h);
    vertical.setColorAt(0, QColor(0x09, 0x10, 0x1E));
    vertical.setColorAt(1, QColor(0x07, 0x0C, 0x17));
    painter->fillRect(boundingRect(), vertical);
    if (!_live)
        return;

    painter->setRenderHint(QPainter::Antialiasing);
    const double m = std::max(w, h);
    // One unit of phase is a full turn, and the volumes use only whole multiples, sums and
    // differences of U and V, so a phase that wraps from 1 to 0 causes no jump.
    const double U = 2 * M_PI * _phaseA, V = 2 * M_PI * _phaseB;
    const double i = std::clamp(_intensity, 0.0, 1.0);
    // At intensity 0.5 and strength 1 this is 0.9 + 0.12 = 1.02, which makes the first volume's
    // inner alpha 0.115 × 1.02, about 0.117.
    const double k = (0.9 + 0.24 * i) * _strength;
    const double px = _pointerX, py = _pointerY;
    // Positions scale with the item, radii with its longer side. The second volume moves against
    // the pointer and the others with it or not at all, which gives depth. The dark fourth one
    // ignores k and must stay last, as it dims the lights beneath it.
    const Volume volumes[] = {
        {{(0.49 + 0.105 * std::sin(U)) * w + 13 * px, (0.49 + 0.09 * std::cos(V)) * h + 10 * py},
         1.08 + 0.06 * std::cos(V),
         0.56 + 0.055 * std::sin(U),
         (0.73 + 0.045 * std::sin(V)) * m,
         0.16 * std::sin(U - V),
         withAlpha(_accent, 0.115 * k),
         withAlpha(_accentDeep, 0.065 * k)},
        {{(0.18 + 0.09 * std::cos(V)) * w - 7 * px, (0.23 + 0.11 * std::sin(U)) * h - 5 * py},
         0.88,
         0.62 + 0.07 * std::cos(U),
         0.54 * m,
         0.12 * std::sin(V) - 0.34,
         withAlpha(_accentSoft, 0.045 * k),
         withAlpha(_accent, 0.03 * k)},
        {{(0.88 + 0.075 * std::sin(U + 1.4)) * w + 5 * px, (0.77 + 0.105 * std::cos(V + 0.8)) * h + 4 * py},
         0.92,
         0.66 + 0.06 * std::sin(V),
         0.5 * m,
         0.28 + 0.13 * std::cos(U),
         withAlpha(_accentMid, 0.052 * k),
         withAlpha(_accent, 0.026 * k)},
        {{(0.53 + 0.055 * std::cos(U + V)) * w, (0.52 + 0.065 * std::sin(U - V)) * h},
         1.05,
         0.8,
         0.36 * m,
         0.08 * std::cos(V),
         withAlpha(QColor(0x07, 0x10, 0x1E), 0.16),
         withAlpha(QColor(0x09, 0x14, 0x24), 0.07)},
    };
    for (const Volume& v : volumes)
        drawVolume(painter, v);
}

} // namespace lumadrop
