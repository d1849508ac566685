#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lumadrop {

class Clock;
class Timer;

// The slow phases and the pointer offset that move the light of the transfer background. The phases
// advance only while the page is shown and motion is not reduced, and continue from where they stood.
class AtmosphereClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.atmosphere")
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY activeChanged)
    Q_PROPERTY(double phaseA READ phaseA NOTIFY phasesChanged)
    Q_PROPERTY(double phaseB READ phaseB NOTIFY phasesChanged)
    Q_PROPERTY(double pointerX READ pointerX NOTIFY pointerChanged)
    Q_PROPERTY(double pointerY READ pointerY NOTIFY pointerChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY activeChanged)

public:
    static constexpr double kStartA = 0.18;
    static constexpr double kStartB = 0.37;
    static constexpr double kPeriodA = 83; // seconds
    static constexpr double kPeriodB = 127;
    // The light drifts so slowly that a step every 750 ms keeps it continuous: a step then changes no pixel
    // by more than 0.82 of one 8-bit level (every accent, motion strength and intensity); at 1 s it reaches
    // 1.04, at 2 s 2 levels (bench/README.md). Each step repaints the whole page, so fewer is cheaper.
    static constexpr int kTickMs = 750;

    AtmosphereClock(Clock& clock, QObject* parent = nullptr);
    ~AtmosphereClock() override;

    bool active() const { return _active; }
    void setActive(bool active);
    bool reduced() const { return _reduced; }
    void setReduced(bool reduced);
    bool ticking() const;

    double phaseA() const;
    double phaseB() const;
    double pointerX() const { return _reduced ? 0 : _pointerX; }
    double pointerY() const { return _reduced ? 0 : _pointerY; }

    Q_INVOKABLE void pointerMoved(double x, double y, double width, double height);
    Q_INVOKABLE void pointerLeft();

Q_SIGNALS:
    void activeChanged();
    void phasesChanged();
    void pointerChanged();

private:
    void _update();
    double _elapsedSeconds() const;

    Clock& _clock;
    std::unique_ptr<Timer> _timer;
    bool _active = false;
    bool _reduced = false;
    qint64 _accumulatedMs = 0;
    qint64 _runningSinceMs = -1; // monotonic; -1 while paused
    double _pointerX = 0;
    double _pointerY = 0;
};

} // namespace lumadrop
