#pragma once

#include "alerts/WinSoundEvent.h"
#include "receive/WinReceiveState.h"

#include <QString>

#include <functional>
#include <memory>

namespace lumadrop {

class PreferencesStore;
class SoundPlayer;

// The transfer sounds and the user's switch for them. The player is made on the first sound played, so
// a process that never plays one opens no audio device.
class WinNotificationSound {
public:
    using PlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

    static constexpr const char* kIncomingAsset = "sounds/receive.wav";
    static constexpr const char* kCompleteAsset = "sounds/complete.wav";

    // The app passes SoundPlayer::createDefault, from the sound library that only it links.
    WinNotificationSound(PreferencesStore& store, PlayerFactory createPlayer);
    ~WinNotificationSound();

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Stops the sound playing and starts the event's, unless sounds are off; returns at once.
    void play(WinSoundEvent event);
    // The incoming sound when a request starts waiting, the completion sound when a receive ends well.
    void onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next);

private:
    PreferencesStore& _store;
    PlayerFactory _createPlayer;
    std::unique_ptr<SoundPlayer> _player;
};

} // namespace lumadrop
