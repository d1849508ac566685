/*
 * Carries a signal's number from the handler through a pipe to a socket notifier, which emits
 * interrupted on the event loop.
 */
#include "cli/CliSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumadrop {

int CliSignalWatcher::_pipe[2] = {-1, -1};

CliSignalWatcher::CliSignalWatcher(QObject* parent) : QObject(parent) {
    // Non-blocking at both ends: the handler's write cannot hang on a full pipe, and the reading
    // loop stops once the pipe is empty instead of waiting for another signal.
    if (::pipe2(_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    _notifier = new QSocketNotifier(_pipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(_pipe[0], &number, 1) == 1)
            Q_EMIT interrupted(number);
    });
    struct sigaction action {};
    action.sa_handler = &CliSignalWatcher::_handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

CliSignalWatcher::~CliSignalWatcher() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void CliSignalWatcher::_handle(int signalNumber) {
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(_pipe[1], &number, 1);
}

} // namespace lumadrop
