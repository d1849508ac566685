#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace lumadrop {

// Faint white dots over the transfer background: the same dots for a given size, repainted only when
// the size changes.
class GrainLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr quint32 kSeed = 4127;
    static constexpr double kAreaPerDot = 980;

    struct Dot {
        double x, y, radius;
    };

    explicit GrainLayer(QQuickItem* parent = nullptr);

    static std::vector<Dot> dots(double width, double height);
    void paint(QPainter* painter) override;
};

} // namespace lumadrop
