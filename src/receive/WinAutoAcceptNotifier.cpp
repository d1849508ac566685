#include "receive/WinAutoAcceptNotifier.h"

#include "storage/PreferencesStore.h"

namespace lumadrop {

WinAutoAcceptNotifier::WinAutoAcceptNotifier(PreferencesStore& preferences, QObject* parent)
    : QObject(parent)
    , _preferences(preferences)
    , _state(preferences.getBool(QString::fromLatin1(kPreferenceKey)).value_or(false)) {}

bool WinAutoAcceptNotifier::set(bool value) {
    const bool before = _state;
    _publish(value);
    if (_preferences.setBool(QString::fromLatin1(kPreferenceKey), value))
        return true;
    _publish(before);
    return false;
}

void WinAutoAcceptNotifier::_publish(bool next) {
    if (next == _state)
        return;
    const bool previous = std::exchange(_state, next);
    Q_EMIT changed(previous, next);
}

} // namespace lumadrop
