#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace lumadrop {

// The accent colours the user can pick, in the order the settings swatches show them.
class AccentPalette {
public:
    struct Swatch {
        const char* name;
        quint32 argb; // 0xAARRGGBB
    };

    static constexpr std::array<Swatch, 6> kSwatches{{
        {"Blue", 0xFF4A6FFF},
        {"Purple", 0xFFAB7BFF},
        {"Teal", 0xFF00C9B1},
        {"Emerald", 0xFF53FBAB},
        {"Light Blue", 0xFF79C7FF},
        {"Amber", 0xFFE3B75F},
    }};

    static bool contains(const QString& name);
    static std::optional<quint32> colorOf(const QString& name);
};

} // namespace lumadrop
