#include "protocol/LocalTransferReplayGuard.h"

#include "core/Clock.h"

namespace lumadrop {

bool LocalTransferReplayGuard::isFull() {
    const qint64 now = _clock.utcNowMs();
    _seen.removeIf([now](const auto& entry) { return now - entry.value() > kWindowMs; });
    return _seen.size() >= kMaxEntries;
}

bool LocalTransferReplayGuard::consume(const QString& nonce) {
    if (isFull())
        return false;
    if (_seen.contains(nonce))
        return false;
    _seen.insert(nonce, _clock.utcNowMs());
    return true;
}

} // namespace lumadrop
