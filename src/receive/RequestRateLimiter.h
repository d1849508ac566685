#pragma once

#include <QHash>
#include <QString>

#include <chrono>

namespace lumadrop {

class Clock;

// A token bucket per source address: each transfer request takes a token, and an address with none
// left is turned away before its body is read, let alone its signature checked. A flood of validly
// signed requests so costs the receiver a request head each, not a verification.
class RequestRateLimiter {
public:
    struct Limits {
        int burst;                                // tokens in a full bucket
        std::chrono::milliseconds refillInterval; // one token back each
        qsizetype maxAddresses;                   // buckets kept at once
    };

    RequestRateLimiter(const Clock& clock, Limits limits);

    // Takes a token from the address's bucket; false, and nothing taken, when it is empty.
    bool tryTake(const QString& address);
    void clear() { _fullAtMs.clear(); }
    qsizetype trackedAddresses() const { return _fullAtMs.size(); }

private:
    void _makeRoom(qint64 nowMs);

    const Clock& _clock;
    Limits _limits;
    // Each bucket is kept as the monotonic time at which it is full again; a full one needs no entry.
    QHash<QString, qint64> _fullAtMs;
};

} // namespace lumadrop
