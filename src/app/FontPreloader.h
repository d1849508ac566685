#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace lumadrop {

class Clock;
class Timer;

// Loads the theme's typefaces from the resources, one per event-loop turn, and reports when all are
// loaded or the time limit has passed, whichever comes first. Failures are ignored: text then uses
// whatever faces arrived.
class FontPreloader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLimit{1500};
    // Display face at 400, 500, 600 and 700, then the text face at the same weights, then the mono face.
    static QStringList defaultFiles();

    // loadOne adds one file and returns whether it worked; the default adds it to the font database.
    using Loader = std::function<bool(const QString& file)>;
    FontPreloader(Clock& clock, QStringList files = defaultFiles(), Loader loadOne = {}, QObject* parent = nullptr);
    ~FontPreloader() override;

    // Loading goes on after the limit; only the report comes early.
    void load(std::function<void()> done);
    int loadedCount() const { return _loaded; }

private:
    void _loadNext();
    void _finish();

    Clock& _clock;
    QStringList _files;
    Loader _loadOne;
    std::unique_ptr<Timer> _limit;
    std::function<void()> _done;
    int _next = 0;
    int _loaded = 0;
};

} // namespace lumadrop
