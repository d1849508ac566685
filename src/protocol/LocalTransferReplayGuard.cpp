#include "protocol/LocalTransferReplayGuard.h"

#include "core/Clock.h"

namespace lumadrop {

bool LocalTransferReplayGuard::consume(const QString& nonce) {
    const qint64 now = _clock.utcNowMs();
    _seen.removeIf([now](const auto& entry) { return now - entry.value() > kWindowMs; });
    if (_seen.contains(nonce))
        return false;
    _seen.insert(nonce, now);
    return true;
}

} // namespace lumadrop
