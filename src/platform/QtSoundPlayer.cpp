/*
 * Plays one sound at a time through a single effect, so a new play() cuts off the sound before it.
 */
#include "platform/QtSoundPlayer.h"

#include <QUrl>

namespace lumadrop {

QtSoundPlayer::QtSoundPlayer() : _effect(std::make_unique<QSoundEffect>()) {}

QtSoundPlayer::~QtSoundPlayer() = default;

QUrl QtSoundPlayer::urlOf(const QString& asset) { return QUrl(QStringLiteral("qrc:/") + asset); }

void QtSoundPlayer::play(const QString& asset) {
    _effect->stop();
    const QUrl url = urlOf(asset);
    // Repeating the same asset keeps the source already set and just starts it again.
    if (_effect->source() != url)
        _effect->setSource(url);
    // A source still loading starts once it is ready.
    _effect->play();
}

std::unique_ptr<SoundPlayer> SoundPlayer::createDefault() { return std::make_unique<QtSoundPlayer>(); }

} // namespace lumadrop
