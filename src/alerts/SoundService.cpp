/*
 * Settles the sound-effects flag from the store, once per instance; until init() has run it reads
 * as off.
 */
#include "alerts/SoundService.h"

#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

void SoundService::init() {
    if (_initialised)
        return;
    _initialised = true;
    const QString done = QString::fromLatin1(PreferenceKeys::kSoundFirstLaunchDone);
    const QString enabled = QString::fromLatin1(PreferenceKeys::kSoundEffectsEnabled);
    if (!_store.getBool(done).value_or(PreferenceKeys::kSoundFirstLaunchDoneDefault)) {
        _store.setBool(enabled, true);
        // Written after the flag: if only the first write is kept, the next start still counts as
        // the first launch.
        _store.setBool(done, true);
        _enabled = true;
        return;
    }
    _enabled = _store.getBool(enabled).value_or(PreferenceKeys::kSoundEffectsEnabledDefault);
}

} // namespace lumadrop
