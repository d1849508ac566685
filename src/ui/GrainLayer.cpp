/*
 * Scatters dots from a generator seeded afresh on every call, so each repaint at one size gives
 * the same picture. Positions are in item units, and the count follows the area.
 */
#include "ui/GrainLayer.h"

#include <QPainter>

#include <cmath>
#include <random>

namespace lumadrop {

GrainLayer::GrainLayer(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Only a new size changes the picture.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

std::vector<GrainLayer::Dot> GrainLayer::dots(double width, double height) {
    // 980 × 500 gives 500 dots; an area under 490 rounds to 0 and gives none.
    const auto count = static_cast<long>(std::lround(width * height / kAreaPerDot));
    std::vector<Dot> out;
    if (count <= 0)
        return out;
    out.reserve(count);
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (long i = 0; i < count; ++i) {
        const double r1 = unit(random), r2 = unit(random), r3 = unit(random);
        // About 18 in 100 dots get the larger radius.
        out.push_back({r1 * width, r2 * height, r3 >= 0.82 ? 0.7 : 0.42});
    }
    return out;
}

void GrainLayer::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The alpha rounds to 3 of 255 (3.315).
    painter->setBrush(QColor(255, 255, 255, qRound(255 * 0.013)));
    for (const Dot& dot : dots(width(), height()))
        painter->drawEllipse(QPointF(dot.x, dot.y), dot.radius, dot.radius);
}

} // namespace lumadrop
