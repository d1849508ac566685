/*
 * Reads the name of the layout density from the preferences and maps names to densities. load()
 * publishes the name as it was stored and the mapping runs only when a density is asked for, so an
 * unknown name stays visible in the state.
 */
#include "settings/DensityNotifier.h"

#include "core/StatePublisher.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

DensityNotifier::DensityNotifier(PreferencesStore& store, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _state(QString::fromLatin1(PreferenceKeys::kDensityDefault)) {}

// The comparison is case-sensitive: "compact" gives comfortable().
VisualDensity DensityNotifier::visualDensityFor(const QString& name) {
    if (name == QLatin1String("Compact"))
        return VisualDensity::compact();
    if (name == QLatin1String("Spacious"))
        return VisualDensity::spacious();
    return VisualDensity::comfortable();
}

void DensityNotifier::load() {
    if (_disposed)
        return;
    const QString next = _store.getString(QString::fromLatin1(PreferenceKeys::kDensity))
                             .value_or(QString::fromLatin1(PreferenceKeys::kDensityDefault));
    StatePublisher::publish(this, _state, next);
}

} // namespace lumadrop
