/*
 * Keeps one yes-or-no preference in step between memory, its listeners and the store; a preference
 * not stored yet reads as false.
 */
#include "receive/WinAutoAcceptNotifier.h"

#include "core/StatePublisher.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

WinAutoAcceptNotifier::WinAutoAcceptNotifier(PreferencesStore& preferences, QObject* parent)
    : QObject(parent)
    , _preferences(preferences)
    , _state(preferences.getBool(QString::fromLatin1(kPreferenceKey)).value_or(false)) {}

bool WinAutoAcceptNotifier::set(bool value) {
    // Remembered before publishing, because a failed write publishes it again as the way back.
    const bool before = _state;
    StatePublisher::publish(this, _state, value);
    if (_preferences.setBool(QString::fromLatin1(kPreferenceKey), value))
        return true;
    StatePublisher::publish(this, _state, before);
    return false;
}

} // namespace lumadrop
