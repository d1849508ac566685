/*
 * Loads font files one per zero-delay timer turn, so the event loop can handle other work between
 * files, while a second timer limits the wait. Whichever ends first calls _finish, which hands the
 * report to the callback given to load. load has to come first, since it creates the timer that
 * _finish stops.
 */
#include "app/FontPreloader.h"

#include "core/Clock.h"

#include <QFontDatabase>
#include <QTimer>

namespace lumadrop {

QStringList FontPreloader::defaultFiles() {
    return {
        QStringLiteral(":/fonts/SpaceGrotesk_400Regular.ttf"),
        QStringLiteral(":/fonts/SpaceGrotesk_500Medium.ttf"),
        QStringLiteral(":/fonts/SpaceGrotesk_600SemiBold.ttf"),
        QStringLiteral(":/fonts/SpaceGrotesk_700Bold.ttf"),
        QStringLiteral(":/fonts/Inter-Regular.ttf"),
        QStringLiteral(":/fonts/Inter-Medium.ttf"),
        QStringLiteral(":/fonts/Inter-SemiBold.ttf"),
        QStringLiteral(":/fonts/Inter-Bold.ttf"),
        QStringLiteral(":/fonts/InterFigures-Regular.ttf"),
        QStringLiteral(":/fonts/InterFigures-Medium.ttf"),
        QStringLiteral(":/fonts/InterFigures-SemiBold.ttf"),
        QStringLiteral(":/fonts/DMMono_400Regular.ttf"),
    };
}

FontPreloader::FontPreloader(Clock& clock, QStringList files, Loader loadOne, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _files(std::move(files))
    , _loadOne(std::move(loadOne)) {
    // addApplicationFont returns -1 on failure and an id of 0 or more on success.
    if (!_loadOne)
        _loadOne = [](const QString& file) { return QFontDatabase::addApplicationFont(file) >= 0; };
}

FontPreloader::~FontPreloader() = default;

void FontPreloader::load(std::function<void()> done) {
    _done = std::move(done);
    _limit = _clock.createTimer(this);
    _limit->setSingleShot(true);
    connect(_limit.get(), &Timer::timeout, this, &FontPreloader::_finish);
    _limit->start(kLimit);
    QTimer::singleShot(0, this, &FontPreloader::_loadNext);
}

void FontPreloader::_loadNext() {
    if (_next >= _files.size())
        return;
    // _next moves on even when a file fails, so failures are skipped and not retried. With the 12
    // default files, the turn that takes index 11 raises _next to 12 and finishes.
    if (_loadOne(_files.at(_next++)))
        ++_loaded;
    if (_next < _files.size())
        QTimer::singleShot(0, this, &FontPreloader::_loadNext);
    else
        _finish();
}

void FontPreloader::_finish() {
    _limit->stop();
    // Moving the callback out makes the report single: if the limit fires first, the last font
    // later finds _done empty. A moved-from std::function has no specified content, hence the
    // explicit null.
    if (auto done = std::move(_done)) {
        _done = nullptr;
        done();
    }
}

} // namespace lumadrop
