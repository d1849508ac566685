#pragma once

#include <QString>

#include <memory>

namespace lumadrop {

// Plays short sounds shipped with the app, one at a time. Best effort: failures are not reported, and
// nothing waits for playback to end.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Stops what is playing, then starts the asset ("sounds/receive.wav").
    virtual void play(const QString& asset) = 0;

    // The implementation of the platform this build targets (a desktop session's).
    static std::unique_ptr<SoundPlayer> createDefault();
};

} // namespace lumadrop
