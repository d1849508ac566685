/*
 * Reads the stored name of the theme mode, turns it into a ThemeMode and publishes it.
 */
#include "settings/ThemeModeNotifier.h"

#include "core/EnumNames.h"
#include "core/StatePublisher.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

ThemeModeNotifier::ThemeModeNotifier(PreferencesStore& store, QObject* parent) : QObject(parent), _store(store) {}

ThemeMode ThemeModeNotifier::fromStoredText(const QString& text) {
    // Stored by the design's name; anything else is dark.
    return EnumNames::fromWireName<ThemeMode>(text).value_or(ThemeMode::Dark);
}

void ThemeModeNotifier::load() {
    if (_disposed)
        return;
    // A missing key is passed on as an empty text, which leaves the choice of the fallback to
    // fromStoredText().
    const ThemeMode next =
        fromStoredText(_store.getString(QString::fromLatin1(PreferenceKeys::kThemeMode)).value_or(QString()));
    StatePublisher::publish(this, _state, next);
}

} // namespace lumadrop
