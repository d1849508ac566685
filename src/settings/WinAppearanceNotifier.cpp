/*
 * Loads the motion and background settings and writes the user's changes back. load() first asks
 * the system about reduced motion; the answer leads to _finishLoad(), which reads the store and
 * publishes the whole state. The setters build a changed copy of the current state and hand it to
 * _apply() together with the write that belongs to it.
 */
#include "settings/WinAppearanceNotifier.h"

#include "core/StatePublisher.h"
#include "platform/SystemMotionSetting.h"
#include "storage/PreferencesStore.h"

#include <QPointer>

namespace lumadrop {

namespace {

using namespace PreferenceKeys;

QString key(const char* name) { return QString::fromLatin1(name); }

} // namespace

WinAppearanceNotifier::WinAppearanceNotifier(PreferencesStore& store, SystemMotionSetting* system, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _system(system) {}

void WinAppearanceNotifier::load() {
    // One load is enough: a call while the answer is pending, or after it has arrived, does
    // nothing.
    if (_disposed || _loading || _loaded)
        return;
    _loading = true;
    if (!_system)
        return _finishLoad(false);
    // The answer may come when this object is already gone; the QPointer is then null and the
    // answer is dropped.
    _system->queryAnimationsDisabled([self = QPointer<WinAppearanceNotifier>(this)](bool disabled) {
        if (self)
            self->_finishLoad(disabled);
    });
}

void WinAppearanceNotifier::_finishLoad(bool systemReduceMotion) {
    _loading = false;
    if (_disposed)
        return;
    // Read after the system answered, so that a setter called meanwhile is not undone.
    WinAppearancePrefs loaded;
    loaded.motionStrength = winMotionStrengthFromName(_store.getString(key(kMotionStrength)).value_or(QString()))
                                .value_or(WinMotionStrength::Balanced);
    loaded.liveBackground = _store.getBool(key(kLiveBackground)).value_or(kLiveBackgroundDefault);
    // Kept without a default, since a missing key means "follow the system" and a stored false
    // means "motion wanted".
    loaded.reduceMotionOverride = _store.getBool(key(kReduceMotion));
    loaded.systemReduceMotion = systemReduceMotion;
    // Set before the state is published, so isLoaded() is already true for code that runs on the
    // change.
    _loaded = true;
    _replace(loaded);
}

bool WinAppearanceNotifier::setReduceMotion(bool reduce) {
    // Choosing what the system says already means following the system again.
    if (reduce == _state.systemReduceMotion) {
        // With the system at false, choosing false removes the key and a later load finds no
        // override; choosing true stores true.
        const WinAppearancePrefs next = _state.copyWith({.reduceMotionOverride = std::optional<bool>()});
        return _apply(next, [&] { return _store.remove(key(kReduceMotion)); });
    }
    const WinAppearancePrefs next = _state.copyWith({.reduceMotionOverride = reduce});
    return _apply(next, [&] { return _store.setBool(key(kReduceMotion), reduce); });
}

bool WinAppearanceNotifier::setMotionStrength(WinMotionStrength strength) {
    const WinAppearancePrefs next = _state.copyWith({.motionStrength = strength});
    return _apply(next, [&] { return _store.setString(key(kMotionStrength), winMotionStrengthName(strength)); });
}

bool WinAppearanceNotifier::setLiveBackground(bool enabled) {
    const WinAppearancePrefs next = _state.copyWith({.liveBackground = enabled});
    return _apply(next, [&] { return _store.setBool(key(kLiveBackground), enabled); });
}

// The callable runs before this returns, so the setters' lambdas can capture their arguments by
// reference.
bool WinAppearanceNotifier::_apply(const WinAppearancePrefs& next, const std::function<bool()>& store) {
    // Must be a copy: _replace() changes _state, and a refused write needs the old value.
    const WinAppearancePrefs previous = _state;
    _replace(next);
    if (store())
        return true;
    _replace(previous);
    return false;
}

void WinAppearanceNotifier::_replace(const WinAppearancePrefs& next) { StatePublisher::publish(this, _state, next); }

} // namespace lumadrop
