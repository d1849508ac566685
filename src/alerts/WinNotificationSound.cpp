/*
 * Picks a sound for a change of the receive phase and plays it if the stored switch allows. The
 * switch is read from the store at each sound, so setEnabled() takes effect at the next one
 * without further notice.
 */
#include "alerts/WinNotificationSound.h"

#include "platform/SoundPlayer.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

WinNotificationSound::WinNotificationSound(PreferencesStore& store, PlayerFactory createPlayer)
    : _store(store)
    , _createPlayer(std::move(createPlayer)) {}

// Defined here because destroying the player needs the full SoundPlayer type, which the header
// only declares.
WinNotificationSound::~WinNotificationSound() = default;

bool WinNotificationSound::isEnabled() const {
    return _store.getBool(QString::fromLatin1(PreferenceKeys::kNotificationSound))
        .value_or(PreferenceKeys::kNotificationSoundDefault);
}

void WinNotificationSound::setEnabled(bool enabled) {
    // A failed write keeps the old value on disk; there is nobody to tell.
    _store.setBool(QString::fromLatin1(PreferenceKeys::kNotificationSound), enabled);
}

void WinNotificationSound::play(WinSoundEvent event) {
    if (!isEnabled())
        return;
    // When the factory yields no player, the next sound tries again.
    if (!_player && _createPlayer)
        _player = _createPlayer();
    if (!_player)
        return;
    _player->play(QString::fromLatin1(event == WinSoundEvent::Incoming ? kIncomingAsset : kCompleteAsset));
}

void WinNotificationSound::onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next) {
    // Updates within a phase, such as progress, must not start a sound again.
    if (previous.phase() == next.phase())
        return;
    if (next.phase() == WinReceivePhase::PendingRequest)
        play(WinSoundEvent::Incoming);
    else if (next.phase() == WinReceivePhase::Done && next.succeeded())
        play(WinSoundEvent::Complete);
}

} // namespace lumadrop
