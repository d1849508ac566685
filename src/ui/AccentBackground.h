#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace lumadrop {

// The backdrop under the whole application: the page colour, three accent glows and a fixed speckle.
class AccentBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent MEMBER _accent NOTIFY inputsChanged)
    Q_PROPERTY(QColor pageColor MEMBER _pageColor NOTIFY inputsChanged)
    Q_PROPERTY(bool dark MEMBER _dark NOTIFY inputsChanged)

public:
    static constexpr quint32 kSpeckleSeed = 12648430; // 0xC0FFEE

    struct Speckle {
        double x, y; // fractions of the size
        bool white;
        int alpha; // 0..255
    };

    explicit AccentBackground(QQuickItem* parent = nullptr);

    // The xorshift32 step.
    static quint32 next(quint32& state);
    static std::vector<Speckle> speckles(double width, double height, bool dark);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void inputsChanged();

private:
    QColor _accent;
    QColor _pageColor;
    bool _dark = true;
};

} // namespace lumadrop
