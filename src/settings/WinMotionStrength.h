#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// How strongly the interface moves, weakest first. Stored by its name.
enum class WinMotionStrength { subtle, balanced, vivid };

inline QString winMotionStrengthName(WinMotionStrength strength) {
    switch (strength) {
    case WinMotionStrength::subtle:
        return QStringLiteral("subtle");
    case WinMotionStrength::vivid:
        return QStringLiteral("vivid");
    case WinMotionStrength::balanced:
        break;
    }
    return QStringLiteral("balanced");
}

inline std::optional<WinMotionStrength> winMotionStrengthFromName(const QString& name) {
    for (const WinMotionStrength strength :
         {WinMotionStrength::subtle, WinMotionStrength::balanced, WinMotionStrength::vivid}) {
        if (winMotionStrengthName(strength) == name)
            return strength;
    }
    return std::nullopt;
}

} // namespace lumadrop
