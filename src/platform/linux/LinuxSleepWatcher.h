#pragma once

#include "platform/SleepWatcher.h"

#include <QDBusConnection>

namespace lumadrop {

// logind's PrepareForSleep(start) on the system bus: false means the machine has just woken. Without a
// system bus, or without logind on it, nothing is ever reported; a logind that starts later is still heard.
class LinuxSleepWatcher : public SleepWatcher {
    Q_OBJECT
public:
    static constexpr const char* kLogindService = "org.freedesktop.login1";
    static constexpr const char* kLogindPath = "/org/freedesktop/login1";
    static constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kPrepareForSleep = "PrepareForSleep";

    explicit LinuxSleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LinuxSleepWatcher() override;

    // False when the bus could not be reached or refused the subscription.
    bool isListening() const { return _listening; }

private Q_SLOTS:
    void _onPrepareForSleep(bool starting);

private:
    QDBusConnection _bus;
    bool _listening = false;
};

} // namespace lumadrop
