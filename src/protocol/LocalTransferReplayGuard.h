#pragma once

#include <QHash>
#include <QString>

namespace lumadrop {

class Clock;

// Remembers the nonce of every accepted proof long enough that a replay is refused; older entries
// are dropped on each use. The count is bounded too: when full, new proofs are refused until old
// ones expire. Forgetting a nonce early instead would let its proof be replayed.
class LocalTransferReplayGuard {
public:
    static constexpr qint64 kWindowMs = 300'000;
    // About 190 bytes each: under 1 MiB, and 13 proofs a second for the whole window.
    static constexpr qsizetype kMaxEntries = 4096;

    explicit LocalTransferReplayGuard(const Clock& clock) : _clock(clock) {}

    // True (and remembered) when the nonce was not accepted within the window and there is room.
    bool consume(const QString& nonce);
    // No new nonce can be remembered now.
    bool isFull();
    void clear() { _seen.clear(); }
    qsizetype size() const { return _seen.size(); }

private:
    const Clock& _clock;
    QHash<QString, qint64> _seen; // nonce → UTC ms of first acceptance
};

} // namespace lumadrop
