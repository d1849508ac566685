// How much one step of the ambient motion changes the picture, at the items' real sizes, for candidate step
// intervals: the living outline (mode dock, identity chip, batch footer) and the transfer page's light. Both
// are drawn at 16 bits a channel so that 8-bit rounding does not hide a step, and the change is given in
// 8-bit levels; edges that move are given by their distance. bench/README.md has the figures and the rates
// they led to.
#include "settings/AccentPalette.h"
#include "ui/WinAccent.h"
#include "ui/WinLivingOutline.h"
#include "ui/WinTransferBackground.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace lumadrop;

namespace {

constexpr double kPeriodS = WinLivingOutline::kPeriodMs / 1000.0;
// The light's two phases turn in 83 and 127 s (AtmosphereClock).
constexpr double kLightPeriodA = 83, kLightPeriodB = 127, kLightStartA = 0.18, kLightStartB = 0.37;

// What an outline is drawn over: a control's plate (the surface at 90 %) on the page.
QColor plate() {
    const QColor surface = QColor::fromRgba(0xFF141D2E), page(0x09, 0x10, 0x1E);
    const auto mix = [](double s, double p) { return 0.9 * s + 0.1 * p; };
    return QColor::fromRgbF(mix(surface.redF(), page.redF()), mix(surface.greenF(), page.greenF()),
                            mix(surface.blueF(), page.blueF()));
}

// The largest change of any colour channel, in 8-bit levels, within columns [from, to).
double largestChange(const QImage& a, const QImage& b, int from, int to) {
    double largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgba64*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgba64*>(b.constScanLine(y));
        for (int x = from; x < to; ++x)
            largest = std::max({largest, std::abs(pa[x].red() - pb[x].red()) / 257.0,
                                std::abs(pa[x].green() - pb[x].green()) / 257.0,
                                std::abs(pa[x].blue() - pb[x].blue()) / 257.0});
    }
    return largest;
}

QImage outline(int w, int h, double phase, quint32 accent) {
    WinLivingOutline item;
    item.setSize(QSizeF(w, h));
    item.setColor(QColor::fromRgba(accent));
    item.setPhase(phase);
    QImage image(w, h, QImage::Format_RGBA64_Premultiplied);
    image.fill(plate());
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

void outlineTable(const char* name, int w, int h) {
    const double turn = 0.12 * 2 * M_PI / kPeriodS;       // radians a second
    const double radiusSpeed = 1.5 * 2 * M_PI / kPeriodS; // px a second, at most
    // The sweep's colour is judged along the straight parts of the sides, away from the corners.
    const int corner = int(std::ceil(std::min(0.46 * h, 28.0) + 1.5 + 3));
    // How far a colour of the sweep travels along a long side per radian: at its middle the side is
    // nearest the centre; at its end the sweep meets it at a grazing angle (but stretched as much).
    const double nearest = h / 2.0 - 1, farthest = std::hypot(w / 2.0, h / 2.0);
    std::printf("\n%s, %d x %d: the sweep turns %.2f deg/s; the corner radius changes by up to %.3f px/s\n", name, w, h,
                qRadiansToDegrees(turn), radiusSpeed);
    std::printf("  step ms  steps/s | largest change on the sides (levels) | corner: radius px, diagonal px | "
                "sweep travel px: side middle, side end\n");
    for (const int stepMs : {17, 33, 50, 67, 100, 125, 150, 200, 250, 333, 500}) {
        const double step = stepMs / 1000.0;
        double largest = 0;
        for (const auto& swatch : AccentPalette::kSwatches)
            for (int k = 0; k < 40; ++k) {
                const double phase = (k + 0.37) / 40 * (1 - step / kPeriodS);
                largest = std::max(largest, largestChange(outline(w, h, phase, swatch.argb),
                                                          outline(w, h, phase + step / kPeriodS, swatch.argb), corner,
                                                          w - corner));
            }
        std::printf("  %7d  %7.1f | %37.2f | %9.3f %14.3f | %16.2f %9.2f\n", stepMs, 1 / step, largest,
                    radiusSpeed * step, radiusSpeed * step * (M_SQRT2 - 1), nearest * turn * step,
                    farthest * farthest / nearest * turn * step);
    }
}

// The light as the page's texture holds it (a third of the size, scaled up when drawn), t seconds in.
QImage light(QSize page, double t, double intensity, double strength, const WinAccent& family) {
    WinTransferBackground item;
    item.setSize(page);
    item.setProperty("phaseA", std::fmod(t / kLightPeriodA + kLightStartA, 1.0));
    item.setProperty("phaseB", std::fmod(t / kLightPeriodB + kLightStartB, 1.0));
    item.setProperty("intensity", intensity);
    item.setProperty("strength", strength);
    item.setProperty("accent", QColor::fromRgba(family.base));
    item.setProperty("accentSoft", QColor::fromRgba(family.soft));
    item.setProperty("accentMid", QColor::fromRgba(family.mid));
    item.setProperty("accentDeep", QColor::fromRgba(family.deep));
    const double scale = 1 / WinTransferBackground::kTextureDivisor;
    QImage image(qCeil(page.width() * scale), qCeil(page.height() * scale), QImage::Format_RGBA64_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    item.paint(&painter);
    return image;
}

void lightTable(QSize page, double intensity, double strength) {
    std::printf("\nlight of a %d x %d page, intensity %.1f, motion strength %.2f\n", page.width(), page.height(),
                intensity, strength);
    std::printf("  step ms | largest change (levels)\n");
    std::mt19937 random(7);
    std::uniform_real_distribution<double> when(0, kLightPeriodA * kLightPeriodB);
    std::vector<double> times(20);
    for (double& t : times)
        t = when(random);
    for (const int stepMs : {50, 250, 500, 750, 1000, 1500, 2000}) {
        double largest = 0;
        for (const auto& swatch : AccentPalette::kSwatches) {
            const WinAccent family = WinAccent::of(swatch.argb);
            for (const double t : times) {
                const QImage before = light(page, t, intensity, strength, family);
                const QImage after = light(page, t + stepMs / 1000.0, intensity, strength, family);
                largest = std::max(largest, largestChange(before, after, 0, before.width()));
            }
        }
        std::printf("  %7d | %23.2f\n", stepMs, largest);
    }
}

// The page glides the light's intensity when a transfer starts or ends: how much a unit of it changes.
void intensityTable(QSize page) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> when(0, kLightPeriodA * kLightPeriodB);
    double largest = 0;
    for (const auto& swatch : AccentPalette::kSwatches) {
        const WinAccent family = WinAccent::of(swatch.argb);
        for (int k = 0; k < 8; ++k) {
            const double t = when(random);
            largest = std::max(largest, largestChange(light(page, t, 0, 1.28, family), light(page, t, 1, 1.28, family),
                                                      0, qCeil(page.width() / WinTransferBackground::kTextureDivisor)));
        }
    }
    std::printf("\nintensity 0 to 1 at motion strength 1.28: largest change %.2f levels; a step of %.2f: %.2f\n",
                largest, WinTransferBackground::kIntensityStep, largest * WinTransferBackground::kIntensityStep);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("Worst over every accent of the palette.\n");
    outlineTable("mode dock", 320, 72);
    outlineTable("identity chip, short name", 150, 48);
    outlineTable("identity chip, longest name", 256, 48);
    outlineTable("batch footer", 440, 50);
    // The page under the 48-high title bar of the 1140 x 720 window; balanced and vivid motion strength,
    // idle and during a transfer.
    for (const double strength : {1.0, 1.28})
        for (const double intensity : {0.0, 1.0})
            lightTable(QSize(1140, 672), intensity, strength);
    intensityTable(QSize(1140, 672));
    return 0;
}
