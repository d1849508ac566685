#include "receive/RequestRateLimiter.h"

#include "core/Clock.h"

#include <algorithm>

namespace lumadrop {

RequestRateLimiter::RequestRateLimiter(const Clock& clock, Limits limits)
    : _clock(clock)
    , _limits{std::max(limits.burst, 1), std::max(limits.refillInterval, std::chrono::milliseconds(1)),
              std::max<qsizetype>(limits.maxAddresses, 1)} {}

bool RequestRateLimiter::tryTake(const QString& address) {
    const qint64 nowMs = _clock.monotonicNowMs();
    const qint64 intervalMs = _limits.refillInterval.count();
    auto found = _fullAtMs.find(address);
    const qint64 fullAtMs = found == _fullAtMs.end() ? nowMs : std::max(found.value(), nowMs);
    // Taking one more token would leave the bucket more than empty.
    if (fullAtMs - nowMs + intervalMs > qint64(_limits.burst) * intervalMs)
        return false;
    if (found == _fullAtMs.end()) {
        if (_fullAtMs.size() >= _limits.maxAddresses)
            _makeRoom(nowMs);
        _fullAtMs.insert(address, fullAtMs + intervalMs);
    } else {
        found.value() = fullAtMs + intervalMs;
    }
    return true;
}

void RequestRateLimiter::_makeRoom(qint64 nowMs) {
    _fullAtMs.removeIf([nowMs](const auto& bucket) { return bucket.value() <= nowMs; });
    if (_fullAtMs.size() < _limits.maxAddresses)
        return;
    // Every tracked address is spending. Forgetting the bucket nearest to full gives away the least:
    // that address starts again with a full bucket, as any new address does.
    const auto nearest = std::min_element(_fullAtMs.cbegin(), _fullAtMs.cend());
    _fullAtMs.erase(nearest);
}

} // namespace lumadrop
