#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumadrop {

// Turns SIGINT and SIGTERM into a Qt signal on the event loop (a self-pipe; nothing else is safe
// inside a signal handler).
class CliSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit CliSignalWatcher(QObject* parent = nullptr);
    ~CliSignalWatcher() override;

Q_SIGNALS:
    void interrupted(int signalNumber);

private:
    static void _handle(int signalNumber);
    static int _pipe[2];
    QSocketNotifier* _notifier = nullptr;
};

} // namespace lumadrop
