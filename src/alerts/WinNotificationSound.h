#pragma once

#include "alerts/WinSoundEvent.h"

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

    // The factory defaults to the platform's player.
    explicit WinNotificationSound(PreferencesStore& store, PlayerFactory createPlayer = {});
    ~WinNotificationSound();

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Stops the sound playing and starts the event's, unless sounds are off; returns at once.
    void play(WinSoundEvent event);

private:
    PreferencesStore& _store;
    PlayerFactory _createPlayer;
    std::unique_ptr<SoundPlayer> _player;
};

} // namespace lumadrop
