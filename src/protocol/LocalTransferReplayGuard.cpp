/*
 * Lets a proof's nonce through once while the proof is fresh. An entry sits in four containers
 * that must change together: by nonce, by expiry, by address and by fingerprint. consume() prunes
 * first, then tests freshness and repetition, then makes room and inserts, so the limits count
 * only entries that can still matter. Pruning and making room both end in _forget(), which takes
 * an entry out of all four.
 */
#include "protocol/LocalTransferReplayGuard.h"

#include "core/Clock.h"
#include "protocol/LocalTransferAuth.h"

#include <algorithm>

namespace lumadrop {

namespace {

constexpr qint64 kSkewMs = LocalTransferAuth::kMaxClockSkewMs;

} // namespace

// Limits are raised to at least 1: with 0 the loops in consume() would wait forever for a holder
// with nothing left to forget.
LocalTransferReplayGuard::LocalTransferReplayGuard(const Clock& clock, Limits limits)
    : _clock(clock)
    , _limits{std::max<qsizetype>(limits.maxEntries, 1), std::max<qsizetype>(limits.maxEntriesPerSender, 1)} {}

bool LocalTransferReplayGuard::consume(const QString& nonce, qint64 issuedAtMs, const Sender& sender) {
    // Read once, so a nonce pruned at this instant belongs to a proof that the test below would
    // refuse.
    const qint64 nowMs = _clock.utcNowMs();
    _prune(nowMs);
    // The same rule as the freshness check, written so that nothing overflows.
    if (issuedAtMs < nowMs - kSkewMs || issuedAtMs > nowMs + kSkewMs)
        return false;
    if (_entries.contains(nonce))
        return false;

    // A sender at its share forgets its own earliest proofs, never anyone else's.
    while (heldByAddress(sender.address) >= _limits.maxEntriesPerSender)
        _forgetEarliest(_byAddress, sender.address);
    while (heldByFingerprint(sender.fingerprint) >= _limits.maxEntriesPerSender)
        _forgetEarliest(_byFingerprint, sender.fingerprint);
    // One removal is enough, because a call inserts at most one entry.
    if (_entries.size() >= _limits.maxEntries)
        _forgetEarliest(_byAddress, _fullestAddress(sender.address));

    // Were the skew 100 ms, a proof issued at 500 would be kept through 600 and pruned at 601,
    // when it is no longer fresh.
    const qint64 lastFreshMs = issuedAtMs + kSkewMs;
    _entries.insert(nonce, Entry{lastFreshMs, sender.fingerprint, sender.address});
    _byFreshness.emplace(lastFreshMs, nonce);
    _byAddress[sender.address].emplace(lastFreshMs, nonce);
    _byFingerprint[sender.fingerprint].emplace(lastFreshMs, nonce);
    return true;
}

QString LocalTransferReplayGuard::_fullestAddress(const QString& newcomer) const {
    // Ties go to the newcomer: it never pushes out a sender that holds no more than it does.
    QString fullest = newcomer;
    // With 3 entries for the newcomer and 5 for another address the other is chosen; with 3 and 3
    // the newcomer is.
    qsizetype most = heldByAddress(newcomer);
    for (auto it = _byAddress.cbegin(); it != _byAddress.cend(); ++it) {
        if (qsizetype(it.value().size()) > most) {
            most = qsizetype(it.value().size());
            fullest = it.key();
        }
    }
    return fullest;
}

qsizetype LocalTransferReplayGuard::_held(const QHash<QString, Order>& orders, const QString& holder) {
    const auto found = orders.constFind(holder);
    return found == orders.cend() ? 0 : qsizetype(found.value().size());
}

void LocalTransferReplayGuard::_forgetEarliest(const QHash<QString, Order>& orders, const QString& holder) {
    const auto found = orders.constFind(holder);
    if (found != orders.cend() && !found.value().empty())
        _forget(found.value().begin()->second);
}

void LocalTransferReplayGuard::_prune(qint64 nowMs) {
    while (!_byFreshness.empty() && _byFreshness.begin()->first < nowMs)
        _forget(_byFreshness.begin()->second);
}

// The nonce is taken by value: callers pass a string that lives inside a set node erased below.
void LocalTransferReplayGuard::_forget(QString nonce) {
    const auto found = _entries.constFind(nonce);
    if (found == _entries.cend())
        return;
    const Entry entry = found.value();
    _entries.erase(found);
    const std::pair<qint64, QString> key{entry.lastFreshMs, nonce};
    _byFreshness.erase(key);
    const auto dropFrom = [&key](QHash<QString, Order>& orders, const QString& holder) {
        const auto it = orders.find(holder);
        if (it == orders.end())
            return;
        it.value().erase(key);
        // Dropping an emptied holder keeps the tracked counts true and stops old addresses from
        // piling up.
        if (it.value().empty())
            orders.erase(it);
    };
    dropFrom(_byAddress, entry.address);
    dropFrom(_byFingerprint, entry.fingerprint);
}

void LocalTransferReplayGuard::clear() {
    _entries.clear();
    _byFreshness.clear();
    _byAddress.clear();
    _byFingerprint.clear();
}

} // namespace lumadrop
