#pragma once

#include "platform/SoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace lumadrop {

// Plays the app's sounds from its resources ("sounds/receive.wav" is qrc:/sounds/receive.wav) with one
// sound effect. Never waits for playback: without an audio server the effect may claim to play for ever.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void play(const QString& asset) override;

    // The resource address of an asset.
    static QUrl urlOf(const QString& asset);

private:
    std::unique_ptr<QSoundEffect> _effect;
};

} // namespace lumadrop
