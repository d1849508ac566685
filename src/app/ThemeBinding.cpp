/*
 * Copies the preference holders' state into the theme and the texts. Any of the five changed
 * signals runs the same _apply, which writes all the values again, so the order in which
 * preferences change does not matter. Holders, theme and texts are kept by reference and have to
 * outlive the binding.
 */
#include "app/ThemeBinding.h"

#include "app/AppStateHolders.h"
#include "settings/AccentColorNotifier.h"
#include "settings/DensityNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace lumadrop {

ThemeBinding::ThemeBinding(AppStateHolders& holders, Theme& theme, Texts& texts, QObject* parent)
    : QObject(parent)
    , _holders(holders)
    , _theme(theme)
    , _texts(texts) {
    connect(&holders.themeMode(), &ThemeModeNotifier::changed, this, &ThemeBinding::_apply);
    connect(&holders.accent(), &AccentColorNotifier::changed, this, &ThemeBinding::_apply);
    connect(&holders.density(), &DensityNotifier::changed, this, &ThemeBinding::_apply);
    connect(&holders.language(), &LanguageNotifier::changed, this, &ThemeBinding::_apply);
    connect(&holders.appearance(), &WinAppearanceNotifier::changed, this, &ThemeBinding::_apply);
    // The signals report only later changes, so the state already in the holders is applied once
    // here.
    _apply();
}

// A number that matches no enumerator falls through to 1.0, the same as balanced.
double ThemeBinding::strengthFactor(int strength) {
    switch (static_cast<WinMotionStrength>(strength)) {
    case WinMotionStrength::Subtle:
        return 0.72;
    case WinMotionStrength::Vivid:
        return 1.28;
    // Listed without a default label, so that compilers can warn when a new enumerator has no
    // case.
    case WinMotionStrength::Balanced:
        break;
    }
    return 1.0;
}

void ThemeBinding::_apply() {
    // Each mode is passed to the theme by name; a value outside these three would leave the
    // theme's mode as it was.
    switch (_holders.themeMode().state()) {
    case ThemeMode::Light:
        _theme.setThemeMode(QStringLiteral("light"));
        break;
    case ThemeMode::System:
        _theme.setThemeMode(QStringLiteral("system"));
        break;
    case ThemeMode::Dark:
        _theme.setThemeMode(QStringLiteral("dark"));
        break;
    }
    _theme.setAccentName(_holders.accent().state());
    _theme.setDensity(_holders.density().state());
    const WinAppearancePrefs& appearance = _holders.appearance().state();
    _theme.setReduceMotion(appearance.effectiveReduceMotion());
    _theme.setLiveBackground(appearance.liveBackground);
    // The enum travels as an int and is cast back inside strengthFactor, so Vivid sets 1.28.
    _theme.setMotionStrength(strengthFactor(static_cast<int>(appearance.motionStrength)));
    _texts.setLanguage(_holders.language().state().code());
}

} // namespace lumadrop
