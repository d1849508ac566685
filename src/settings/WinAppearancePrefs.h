#pragma once

#include "settings/WinMotionStrength.h"
#include "storage/PreferenceKeys.h"

#include <QMetaType>
#include <QObject>

#include <optional>

namespace lumadrop {

// Motion and background settings, replaced whole on every change.
struct WinAppearancePrefs {
    Q_GADGET
    Q_PROPERTY(bool liveBackground MEMBER liveBackground CONSTANT)
    Q_PROPERTY(lumadrop::WinMotionStrength motionStrength MEMBER motionStrength CONSTANT)
    Q_PROPERTY(bool hasReduceMotionOverride READ hasReduceMotionOverride CONSTANT)
    // Meaningful only with hasReduceMotionOverride.
    Q_PROPERTY(bool reduceMotionOverride READ reduceMotionOverrideOrFalse CONSTANT)
    Q_PROPERTY(bool systemReduceMotion MEMBER systemReduceMotion CONSTANT)
    Q_PROPERTY(bool effectiveReduceMotion READ effectiveReduceMotion CONSTANT)

public:
    bool liveBackground = PreferenceKeys::kLiveBackgroundDefault;
    WinMotionStrength motionStrength = WinMotionStrength::Balanced;
    // The user's choice; none follows the system.
    std::optional<bool> reduceMotionOverride;
    // What the system said when the settings were loaded.
    bool systemReduceMotion = false;

    // What the theme and the app root obey.
    bool effectiveReduceMotion() const { return reduceMotionOverride.value_or(systemReduceMotion); }
    bool hasReduceMotionOverride() const { return reduceMotionOverride.has_value(); }
    bool reduceMotionOverrideOrFalse() const { return reduceMotionOverride.value_or(false); }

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
