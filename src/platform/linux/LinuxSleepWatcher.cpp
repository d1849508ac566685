/*
 * Turns logind's sleep signal on the given bus into resumed(). The constructor subscribes once and
 * keeps the outcome in _listening, and the destructor unsubscribes only if that worked. Without a
 * connected bus the object still exists but stays silent.
 */
#include "platform/linux/LinuxSleepWatcher.h"

#include "core/Logging.h"

#include <QDBusError>

namespace lumadrop {

LinuxSleepWatcher::LinuxSleepWatcher(QDBusConnection bus, QObject* parent)
    : SleepWatcher(parent)
    , _bus(std::move(bus)) {
    if (!_bus.isConnected()) {
        qCInfo(lcPlatform) << "no system bus: wake from sleep goes unnoticed";
        return;
    }
    // Subscribing by the well-known name: Qt follows its owner, so a logind that restarts is heard too.
    _listening =
        _bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kManagerInterface),
                     QLatin1String(kPrepareForSleep), this, SLOT(_onPrepareForSleep(bool)));
    if (!_listening)
        qCInfo(lcPlatform) << "logind's sleep signal could not be subscribed:" << _bus.lastError().message();
}

LinuxSleepWatcher::~LinuxSleepWatcher() {
    if (_listening)
        _bus.disconnect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kManagerInterface),
                        QLatin1String(kPrepareForSleep), this, SLOT(_onPrepareForSleep(bool)));
}

// logind sends the signal twice per sleep, with true before it and false after it, so one sleep
// gives one resumed().
void LinuxSleepWatcher::_onPrepareForSleep(bool starting) {
    if (!starting)
        Q_EMIT resumed();
}

std::unique_ptr<SleepWatcher> SleepWatcher::createDefault() { return std::make_unique<LinuxSleepWatcher>(); }

} // namespace lumadrop
