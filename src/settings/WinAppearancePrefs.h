#pragma once

#include "settings/WinMotionStrength.h"
#include "storage/PreferenceKeys.h"

#include <QMetaType>

#include <optional>

namespace lumadrop {

// Motion and background settings, replaced whole on every change.
struct WinAppearancePrefs {
    bool liveBackground = PreferenceKeys::kLiveBackgroundDefault;
    WinMotionStrength motionStrength = WinMotionStrength::balanced;
    // The user's choice; none follows the system.
    std::optional<bool> reduceMotionOverride;
    // What the system said when the settings were loaded.
    bool systemReduceMotion = false;

    // What the theme and the app root obey.
    bool effectiveReduceMotion() const { return reduceMotionOverride.value_or(systemReduceMotion); }

    // The outer optional says whether to replace: {.reduceMotionOverride = std::optional<bool>{}} clears
    // the override, leaving the member out keeps it. systemReduceMotion is always carried over.
    struct Changes {
        std::optional<bool> liveBackground = {};
        std::optional<WinMotionStrength> motionStrength = {};
        std::optional<std::optional<bool>> reduceMotionOverride = {};
    };
    WinAppearancePrefs copyWith(const Changes& changes) const;

    bool operator==(const WinAppearancePrefs&) const = default;
};

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::WinAppearancePrefs)
