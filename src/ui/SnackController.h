#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

class Clock;
class Timer;

// The in-window notice: one at a time, timed, kept up while hovered, dismissed by a click. The view
// plays the entry and exit; this decides when.
class SnackController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WinSnack)
    QML_SINGLETON
    Q_PROPERTY(bool present READ present NOTIFY noticeChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY noticeChanged)
    Q_PROPERTY(int serial READ serial NOTIFY noticeChanged)
    Q_PROPERTY(QString message READ message NOTIFY noticeChanged)
    Q_PROPERTY(QString tone READ tone NOTIFY noticeChanged)
    Q_PROPERTY(double bottom READ bottom NOTIFY noticeChanged)
    Q_PROPERTY(double left READ left NOTIFY noticeChanged)
    // Set from the theme: the notice then leaves without its exit animation.
    Q_PROPERTY(bool reduceMotion MEMBER _reduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr double kDefaultBottom = 116;
    static constexpr int kEntryMs = 240;
    static constexpr int kExitMs = 150;
    static constexpr double kMaxWidth = 460;

    explicit SnackController(Clock& clock, QObject* parent = nullptr);
    ~SnackController() override;
    // QML gets the desktop root's object (see Screens).
    static SnackController* create(QQmlEngine* engine, QJSEngine*);

    bool present() const { return _present; }
    bool leaving() const { return _leaving; }
    int serial() const { return _serial; }
    const QString& message() const { return _message; }
    const QString& tone() const { return _tone; }
    double bottom() const { return _bottom; }
    double left() const { return _left; }

    // tone: "info", "success" or "error".
    Q_INVOKABLE void show(const QString& message, int durationMs, const QString& tone = QStringLiteral("info"),
                          double bottom = kDefaultBottom, double left = 0);
    Q_INVOKABLE void hoverEntered();
    Q_INVOKABLE void hoverExited();
    Q_INVOKABLE void clicked() { dismiss(); }
    Q_INVOKABLE void dismiss();
    // The view's exit animation of notice `serial` has ended.
    Q_INVOKABLE void exitFinished(int serial);

Q_SIGNALS:
    void noticeChanged();
    void reduceMotionChanged();

private:
    void _remove();

    Clock& _clock;
    std::unique_ptr<Timer> _timer;
    bool _present = false;
    bool _leaving = false;
    int _serial = 0;
    QString _message;
    QString _tone;
    double _bottom = kDefaultBottom;
    double _left = 0;
    int _durationMs = 0;
    bool _reduceMotion = false;
};

} // namespace lumadrop
