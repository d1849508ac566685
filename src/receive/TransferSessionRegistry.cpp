/*
 * Follows a transfer in memory from the arrival of its request to its end. A request is counted as
 * an admission while its body is read, waits as pending for a decision, and once accepted can be
 * opened as a session with its own TransferStorage. The session leaves through completeSession(),
 * which keeps the files, or through rollBack(), which prune() and clear() use too. Lifetimes are
 * enforced when prune() is called, not by a timer here. No lock is taken, so calls must not
 * overlap.
 */
#include "receive/TransferSessionRegistry.h"

#include "core/Clock.h"
#include "platform/FolderHandle.h"
#include "receive/ServerLimits.h"
#include "receive/TransferStorage.h"

#include <algorithm>

namespace lumadrop {

TransferSessionRegistry::TransferSessionRegistry(Clock& clock) : _clock(clock) {}

// No rollback is started here; clear() is the call that undoes open sessions.
TransferSessionRegistry::~TransferSessionRegistry() = default;

// Needs one matching endAdmission() with the same address, on failure paths too, or the slot stays
// taken.
void TransferSessionRegistry::beginAdmission(const QString& address) {
    _admissions += 1;
    _admissionsByAddress[address] += 1;
}

void TransferSessionRegistry::endAdmission(const QString& address) {
    _admissions -= 1;
    // Dropping the entry at zero keeps the table from growing with the addresses seen.
    if (--_admissionsByAddress[address] <= 0)
        _admissionsByAddress.remove(address);
}

// A request added before its admission has ended counts twice until endAdmission() is called.
int TransferSessionRegistry::pendingHeld() const { return pendingCount() + _admissions; }

int TransferSessionRegistry::pendingHeldByAddress(const QString& address) const {
    int held = _admissionsByAddress.value(address);
    for (const auto& [transferId, request] : _pendingRequests)
        held += request->senderAddress == address ? 1 : 0;
    return held;
}

// Admissions are recorded by address alone, so bodies still being read are not part of this count.
int TransferSessionRegistry::pendingByFingerprint(const QString& fingerprint) const {
    return int(std::count_if(_pendingRequests.begin(), _pendingRequests.end(),
                             [&](const auto& entry) { return entry.second->senderFingerprint == fingerprint; }));
}

// The identifier must not be pending already: the map would replace the request, but the order
// list, which pendingCount() measures, would gain a second entry.
void TransferSessionRegistry::addPending(const IncomingRequestPtr& request) {
    _pendingRequests[request->transferId] = request;
    _pendingOrder.push_back(request->transferId);
}

void TransferSessionRegistry::removePending(const QString& transferId) {
    _pendingRequests.erase(transferId);
    std::erase(_pendingOrder, transferId);
}

IncomingRequestPtr TransferSessionRegistry::pendingRequest(const QString& transferId) const {
    const auto it = _pendingRequests.find(transferId);
    return it == _pendingRequests.end() ? nullptr : it->second;
}

// Copies the accepted request into a new session and leaves the request itself pending; taking it
// out is up to the caller. A null request counts as not accepted.
TransferSessionRegistry::OpenOutcome TransferSessionRegistry::openSession(const IncomingRequestPtr& request) {
    if (!request || request->decision() != WinIncomingTransferRequest::Decision::Accepted)
        return OpenOutcome::NotAccepted;
    // Tested before the limits, so that a repeated call for an open transfer gets AlreadyOpen even
    // when no slot is free.
    if (_sessions.count(request->transferId))
        return OpenOutcome::AlreadyOpen;
    int byAddress = 0;
    int byFingerprint = 0;
    // Address and fingerprint are counted separately and reaching the limit with either one
    // refuses the session, so changing just one of them gains a sender no extra share.
    for (const auto& [transferId, open] : _sessions) {
        byAddress += open.session->senderAddress == request->senderAddress ? 1 : 0;
        byFingerprint += open.fingerprint == request->senderFingerprint ? 1 : 0;
    }
    if (sessionCount() >= ServerLimits::kMaxSessions || byAddress >= ServerLimits::kMaxSessionsPerSender ||
        byFingerprint >= ServerLimits::kMaxSessionsPerSender)
        return OpenOutcome::Full;

    auto created = std::make_shared<LocalTransferSession>();
    created->transferId = request->transferId;
    created->senderName = request->senderName;
    created->senderColor = request->senderColor;
    created->files = request->files;
    created->senderAddress = request->senderAddress;
    created->tree = request->tree;
    created->folders = request->folders;
    created->intoExisting = request->intoExisting;
    // A plain transfer starts out prepared, a tree does not.
    created->prepared = !request->tree;
    created->pages = request->pages;
    created->indexByKey.reserve(created->files.size());
    // insert() replaces an existing key, hence the walk from the back: for the keys a, b, a it
    // stores a as 2, b as 1 and then a as 0.
    for (qsizetype i = created->files.size() - 1; i >= 0; --i)
        created->indexByKey.insert(created->files[i].key(), int(i)); // the first entry of a key wins
    // One clock reading serves both the activity mark and the deadline. In the deadline the
    // division comes first and drops the remainder, so the allowance grows in whole seconds: at
    // 100 bytes a second, 250 bytes would add 2000 ms.
    const qint64 now = _clock.utcNowMs();
    created->lastActivityMs = now;
    Open open;
    open.session = created;
    open.fingerprint = request->senderFingerprint;
    // Room for the announced bytes at a slow but honest rate, on top of a fixed allowance.
    open.deadlineMs = now + ServerLimits::kSessionBaseDeadline.count() +
                      request->totalSize() / ServerLimits::kSessionDeadlineBytesPerSecond * 1000;
    open.storage = std::make_shared<TransferStorage>(request->transferId);
    _sessions.emplace(request->transferId, std::move(open));
    return OpenOutcome::Opened;
}

TransferSessionRegistry::SessionPtr TransferSessionRegistry::session(const QString& transferId) const {
    const auto it = _sessions.find(transferId);
    return it == _sessions.end() ? nullptr : it->second.session;
}

std::shared_ptr<TransferStorage> TransferSessionRegistry::storage(const QString& transferId) const {
    const auto it = _sessions.find(transferId);
    return it == _sessions.end() ? nullptr : it->second.storage;
}

// An unknown transfer gives 0, a time long past.
qint64 TransferSessionRegistry::deadlineMs(const QString& transferId) const {
    const auto it = _sessions.find(transferId);
    return it == _sessions.end() ? 0 : it->second.deadlineMs;
}

void TransferSessionRegistry::touch(const SessionPtr& session) { session->lastActivityMs = _clock.utcNowMs(); }

void TransferSessionRegistry::completeSession(const QString& transferId, const SessionPtr& session) {
    const auto it = _sessions.find(transferId);
    // The pointer has to be the session that is open now. A caller still holding an earlier
    // session of the same identifier changes nothing.
    if (it == _sessions.end() || it->second.session != session)
        return;
    it->second.storage->complete();
    _sessions.erase(it);
}

void TransferSessionRegistry::rollBack(const QString& transferId, const SessionPtr& session) {
    // The session is marked even when the map no longer has it, so whoever still holds the pointer
    // can see that it ended. The lists are cleared because the files they name are being removed.
    session->cancelled = true;
    session->savedPaths.clear();
    session->completedNames.clear();
    const auto it = _sessions.find(transferId);
    if (it == _sessions.end() || it->second.session != session)
        return;
    // Taken out first: a rollback must not find itself again through the map.
    std::shared_ptr<TransferStorage> storage = std::move(it->second.storage);
    _sessions.erase(it);
    storage->rollBack();
}

void TransferSessionRegistry::prune() {
    const qint64 now = _clock.utcNowMs();
    // The loop runs over a copy because removePending() changes _pendingOrder.
    for (const QString& transferId : std::vector(_pendingOrder)) {
        const IncomingRequestPtr request = pendingRequest(transferId);
        if (request && now - request->receivedAtMs > ServerLimits::kPendingRequestLifetime.count())
            removePending(transferId);
    }
    std::vector<std::pair<QString, SessionPtr>> expired;
    for (const auto& [transferId, open] : _sessions) {
        // touch() moves the idle limit but not the deadline, so a sender that trickles bytes is
        // still cut off.
        if (now - open.session->lastActivityMs > ServerLimits::kSessionIdleLifetime.count() || now > open.deadlineMs)
            expired.emplace_back(transferId, open.session);
    }
    // Rolling back erases from _sessions, which would break the loop above; the collected pointers
    // also keep the sessions alive meanwhile.
    for (const auto& [transferId, session] : expired)
        rollBack(transferId, session);
}

void TransferSessionRegistry::clear() {
    std::vector<std::pair<QString, SessionPtr>> open;
    for (const auto& [transferId, entry] : _sessions)
        open.emplace_back(transferId, entry.session);
    for (const auto& [transferId, session] : open)
        rollBack(transferId, session);
    // The admission counts are left alone: a body still being read ends its own admission later,
    // and a reset would push the count below zero.
    _pendingRequests.clear();
    _pendingOrder.clear();
    _reservedPaths.clear();
}

// The number goes before the last dot: a taken "photo.tar.gz" becomes "photo.tar (1).gz", and
// "notes" becomes "notes (1)". The result is the bare name.
QString TransferSessionRegistry::reserveUniqueName(const FolderHandle& folder, const QString& name, bool onDisk) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (quint64 i = 0;; ++i) {
        const QString candidate = i == 0 ? name : stem + QStringLiteral(" (") + QString::number(i) + u')' + extension;
        const QString path = folder.filePath(candidate);
        // The reserved names are looked up first, which spares a disk access when one already
        // matches.
        if (_reservedPaths.contains(path) || (onDisk && folder.exists(candidate)))
            continue;
        // The full path is reserved, so the same name stays free in another folder. releasePath()
        // needs this very path, not the returned name, or the reservation remains.
        _reservedPaths.insert(path);
        return candidate;
    }
}

} // namespace lumadrop
