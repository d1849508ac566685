#pragma once

#include "core/Result.h"

#include <QLockFile>
#include <QObject>

#include <functional>
#include <utility>

namespace lumadrop {

class Clock;
class ProfileDirectory;

// A lock on one profile held across processes while it is set up (key, identity, name), so that
// two processes starting together on a new profile end with one identity instead of two half-made
// ones. A lock left by a process that died is taken over.
class ProfileLock : public QObject {
    Q_OBJECT
public:
    ProfileLock(const ProfileDirectory& profile, Clock& clock, QObject* parent = nullptr);
    ~ProfileLock() override;

    // Calls done once the lock is held, without blocking the event loop while another process holds
    // it. Errors: "profile_busy" after waiting the limit, "profile_lock_failed" when the lock file
    // cannot be made at all.
    void acquire(std::function<void(Result<void>)> done);
    void release();
    bool isHeld() const { return _file.isLocked(); }

private:
    void _attempt();

    Clock& _clock;
    QLockFile _file;
    std::function<void(Result<void>)> _done;
    qint64 _startedMs = 0;
};

} // namespace lumadrop
