#pragma once

#include <QHash>
#include <QString>

namespace lumadrop {

class Clock;

// Remembers the nonce of every accepted proof long enough that a replay is refused; older entries
// are dropped on each use, which bounds the map since proofs themselves expire sooner.
class LocalTransferReplayGuard {
public:
    static constexpr qint64 kWindowMs = 300'000;

    explicit LocalTransferReplayGuard(const Clock& clock) : _clock(clock) {}

    // True (and remembered) when the nonce was not accepted within the window.
    bool consume(const QString& nonce);
    void clear() { _seen.clear(); }
    qsizetype size() const { return _seen.size(); }

private:
    const Clock& _clock;
    QHash<QString, qint64> _seen; // nonce → UTC ms of first acceptance
};

} // namespace lumadrop
