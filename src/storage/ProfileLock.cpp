/*
 * Takes the profile lock by polling from the event loop. acquire records the callback and the
 * start time, and _attempt then either reports a result or schedules itself again. There is room
 * for one pending acquire, as a second would replace the first one's callback.
 */
#include "storage/ProfileLock.h"

#include "core/Clock.h"
#include "storage/ProfileDirectory.h"
#include "storage/StorageConstants.h"

namespace lumadrop {

ProfileLock::ProfileLock(const ProfileDirectory& profile, Clock& clock, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _file(profile.filePath(QLatin1String(kProfileLockFileName))) {
    // Setting up may take a while (key generation, a keyring prompt): only a holder that is gone
    // makes the lock stale, never its age.
    _file.setStaleLockTime(0);
}

ProfileLock::~ProfileLock() = default;

void ProfileLock::acquire(std::function<void(Result<void>)> done) {
    _done = std::move(done);
    _startedMs = _clock.monotonicNowMs();
    _attempt();
}

void ProfileLock::_attempt() {
    if (_file.tryLock(0)) {
        // Emptied before the call, so a callback that calls acquire again does not have its new
        // callback wiped.
        std::exchange(_done, {})(Result<void>::success());
        return;
    }
    // LockFailedError means another holder, which is worth waiting for; other errors would not
    // pass by retrying.
    if (_file.error() != QLockFile::LockFailedError) {
        std::exchange(_done, {})(Result<void>::failure(
            "profile_lock_failed",
            QStringLiteral("The profile's lock file %1 cannot be created.").arg(_file.fileName())));
        return;
    }
    if (_clock.monotonicNowMs() - _startedMs >= kProfileLockWaitLimit.count()) {
        std::exchange(_done, {})(
            Result<void>::failure("profile_busy", QStringLiteral("Another process is still setting up this profile.")));
        return;
    }
    _clock.singleShot(kProfileLockRetry, this, [this] { _attempt(); });
}

void ProfileLock::release() {
    if (_file.isLocked())
        _file.unlock();
}

} // namespace lumadrop
