/*
 * Turns an accent name into a colour and a colour into its family of tones, by mixing it toward
 * white or the dark page ink and choosing a readable colour to put on it.
 */
#include "ui/WinAccent.h"

#include "settings/AccentPalette.h"

#include <cmath>

namespace lumadrop {

quint32 WinAccent::colorForName(const QString& name) { return AccentPalette::colorOf(name).value_or(kFallbackAccent); }

// Each byte is mixed by itself: 10 percent from 0xFF4A6FFF to white takes red from 74 to 92.1, so
// 92, and green from 111 to 125.4, so 125, giving 0xFF5C7DFF. Percent must stay within 0..100, as
// the mask below wraps a channel that leaves the byte range instead of limiting it.
quint32 WinAccent::mix(quint32 c, quint32 x, double percent) {
    const double t = percent / 100.0;
    quint32 out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double from = (c >> shift) & 0xFF;
        const double to = (x >> shift) & 0xFF;
        const auto channel = static_cast<quint32>(std::lround(from + (to - from) * t));
        out |= (channel & 0xFF) << shift;
    }
    return out;
}

double WinAccent::relativeLuminance(quint32 c) {
    const auto linear = [](quint32 channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((c >> 16) & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear(c & 0xFF);
}

WinAccent WinAccent::of(quint32 accent) {
    // The default accent has a luminance of about 0.20 and so gets white on top.
    const quint32 onBase = relativeLuminance(accent) > 0.5 ? kPageInk : kWhite;
    // The default accent has fixed tones in place of mixed ones. Both lists follow the order of
    // the struct's fields; all are the same type, so a swap would still compile.
    if (accent == kDefaultAccent)
        return {accent, 0xFFA8D4FF, 0xFF7CB9FF, 0xFF315C9C, 0xFF244984, mix(accent, kWhite, 10), onBase};
    return {accent,
            mix(accent, kWhite, 58),
            mix(accent, kWhite, 30),
            mix(accent, kPageInk, 40),
            mix(accent, kPageInk, 55),
            mix(accent, kWhite, 10),
            onBase};
}

} // namespace lumadrop
