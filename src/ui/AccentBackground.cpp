/*
 * Paints the page colour, then three accent glows, then the speckles on top. A change of size,
 * colour or theme asks for a repaint, and paint() works the speckles out anew each time. Their
 * seed is fixed and their positions are fractions of the size, so a repaint at the same size and
 * theme gives the same dots.
 */
#include "ui/AccentBackground.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace lumadrop {

AccentBackground::AccentBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &AccentBackground::inputsChanged, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

// The state must not be 0, which the step maps to 0 again; a nonzero state never becomes 0.
quint32 AccentBackground::next(quint32& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<AccentBackground::Speckle> AccentBackground::speckles(double width, double height, bool dark) {
    const double opacity = dark ? 0.03 : 0.012;
    // One speckle per 6500 units of area, within limits: 1920 × 1080 gives 319, and any area up to
    // 1,430,000 gives 220.
    const int count = static_cast<int>(std::clamp(width * height / 6500, 220.0, 900.0));
    quint32 state = kSpeckleSeed;
    const auto unit = [&state] { return next(state) / 4294967295.0; };
    std::vector<Speckle> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double px = unit(), py = unit(), v = unit();
        // Only the dark theme draws a fourth number here, so from the second speckle on the two
        // themes place their dots differently.
        const bool white = dark ? (next(state) & 1u) == 1u : true;
        // Cut down to a whole number: at most 7 when dark (0.03 × 255 = 7.65) and 3 when light.
        out.push_back({px, py, white, static_cast<int>(std::min(v * opacity, opacity) * 255)});
    }
    return out;
}

void AccentBackground::paint(QPainter* painter) {
    const double w = width(), h = height();
    painter->fillRect(boundingRect(), _pageColor);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const auto glow = [&](QRectF disc, double alpha) {
        QColor c = _accent;
        c.setAlphaF(alpha);
        QRadialGradient g(disc.center(), disc.width() / 2);
        g.setColorAt(0, c);
        g.setColorAt(1, Qt::transparent);
        painter->setBrush(g);
        painter->drawEllipse(disc);
    };
    glow(QRectF(w + 180 - 520, -220, 520, 520), _dark ? 0.22 : 0.12);
    glow(QRectF(-220, h + 260 - 560, 560, 560), _dark ? 0.16 : 0.09);
    glow(QRectF(-260, 220, 460, 460), _dark ? 0.11 : 0.06);

    painter->setBrush(Qt::NoBrush);
    for (const Speckle& s : speckles(w, h, _dark)) {
        QPen pen(s.white ? QColor(255, 255, 255, s.alpha) : QColor(0, 0, 0, s.alpha), 1);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawPoint(QPointF(s.x * w, s.y * h));
    }
}

} // namespace lumadrop
