/*
 * Finds an accent's colour by scanning the palette; a name belongs when that lookup succeeds.
 */
#include "settings/AccentPalette.h"

namespace lumadrop {

bool AccentPalette::contains(const QString& name) { return colorOf(name).has_value(); }

std::optional<quint32> AccentPalette::colorOf(const QString& name) {
    for (const Swatch& swatch : kSwatches) {
        // The match is case-sensitive: "blue" finds nothing.
        if (name == QLatin1String(swatch.name))
            return swatch.argb;
    }
    return std::nullopt;
}

} // namespace lumadrop
