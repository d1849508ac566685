#include "settings/ThemeModeNotifier.h"

#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

ThemeModeNotifier::ThemeModeNotifier(PreferencesStore& store, QObject* parent) : QObject(parent), _store(store) {}

ThemeMode ThemeModeNotifier::fromStoredText(const QString& text) {
    if (text == QLatin1String("light"))
        return ThemeMode::light;
    if (text == QLatin1String("system"))
        return ThemeMode::system;
    return ThemeMode::dark;
}

void ThemeModeNotifier::load() {
    if (_disposed)
        return;
    const ThemeMode next =
        fromStoredText(_store.getString(QString::fromLatin1(PreferenceKeys::kThemeMode)).value_or(QString()));
    if (next == _state)
        return;
    const ThemeMode previous = _state;
    _state = next;
    Q_EMIT changed(previous, _state);
}

} // namespace lumadrop
