/*
 * Reads the whole set of notification preferences again on each load() and publishes it as one new
 * state.
 */
#include "settings/NotificationPrefsNotifier.h"

#include "core/StatePublisher.h"

namespace lumadrop {

NotificationPrefsNotifier::NotificationPrefsNotifier(const PreferencesStore& store, QObject* parent)
    : QObject(parent)
    , _store(store) {}

void NotificationPrefsNotifier::load() { StatePublisher::publish(this, _state, NotificationPrefs::fromStore(_store)); }

} // namespace lumadrop
