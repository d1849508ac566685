/*
 * Makes changed copies of the appearance settings.
 */
#include "settings/WinAppearancePrefs.h"

namespace lumadrop {

WinAppearancePrefs WinAppearancePrefs::copyWith(const Changes& changes) const {
    WinAppearancePrefs next = *this;
    if (changes.liveBackground)
        next.liveBackground = *changes.liveBackground;
    if (changes.motionStrength)
        next.motionStrength = *changes.motionStrength;
    // Only the outer optional is tested; an empty inner one is assigned too, and
    // effectiveReduceMotion() then gives systemReduceMotion.
    if (changes.reduceMotionOverride)
        next.reduceMotionOverride = *changes.reduceMotionOverride;
    return next;
}

} // namespace lumadrop
