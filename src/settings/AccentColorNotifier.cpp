#include "settings/AccentColorNotifier.h"

#include "core/StatePublisher.h"
#include "settings/AccentPalette.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

namespace {

// An accent of earlier versions and the palette colour that took its place.
constexpr char kRetiredAccent[] = "Red";
constexpr char kRetiredAccentReplacement[] = "Light Blue";

} // namespace

AccentColorNotifier::AccentColorNotifier(PreferencesStore& store, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _state(QString::fromLatin1(PreferenceKeys::kAccentColorDefault)) {}

void AccentColorNotifier::load() {
    if (_disposed)
        return;
    const QString key = QString::fromLatin1(PreferenceKeys::kAccentColor);
    const std::optional<QString> stored = _store.getString(key);
    QString inUse = stored.value_or(QString());
    if (inUse == QLatin1String(kRetiredAccent))
        inUse = QString::fromLatin1(kRetiredAccentReplacement);
    if (!AccentPalette::contains(inUse))
        inUse = QString::fromLatin1(PreferenceKeys::kAccentColorDefault);
    // An entry of another type counts as stored too: it is replaced like an unknown name.
    if ((stored && *stored != inUse) || (!stored && _store.contains(key)))
        _store.setString(key, inUse);
    _replace(inUse);
}

void AccentColorNotifier::set(const QString& name) {
    if (!AccentPalette::contains(name))
        return;
    _replace(name);
    _store.setString(QString::fromLatin1(PreferenceKeys::kAccentColor), name);
}

void AccentColorNotifier::_replace(const QString& next) { StatePublisher::publish(this, _state, next); }

} // namespace lumadrop
