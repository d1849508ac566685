#pragma once

#include <QObject>

#include <memory>

namespace lumadrop {

// Tells when the machine has woken from sleep (suspend or hibernation): sockets and addresses taken before
// it may be stale. Where the system gives no word of it, resumed() simply never comes.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SleepWatcher() override = default;

    // This OS's watcher, listening from the moment it is made.
    static std::unique_ptr<SleepWatcher> createDefault();

Q_SIGNALS:
    // Delivered on the event loop once per wake.
    void resumed();
};

} // namespace lumadrop
