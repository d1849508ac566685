#pragma once

#include <QString>
#include <QtGlobal>

namespace lumadrop {

// The accent family derived from the user's accent colour; colours are 0xAARRGGBB.
struct WinAccent {
    // Any accent name outside the palette.
    static constexpr quint32 kFallbackAccent = 0xFF4F8EF7;
    static constexpr quint32 kDefaultAccent = 0xFF4A6FFF;
    static constexpr quint32 kPageInk = 0xFF0A0F1E;
    static constexpr quint32 kWhite = 0xFFFFFFFF;

    quint32 base;
    quint32 light;
    quint32 soft;
    quint32 mid;
    quint32 deep;
    quint32 hover;
    quint32 onBase;

    static quint32 colorForName(const QString& name);
    static WinAccent of(quint32 accent);

    // Linear interpolation of all four channels from c toward x by percent / 100, rounded.
    static quint32 mix(quint32 c, quint32 x, double percent);
    // WCAG relative luminance of the colour's RGB, 0..1.
    static double relativeLuminance(quint32 c);

    bool operator==(const WinAccent&) const = default;
};

} // namespace lumadrop
