#pragma once

#include "protocol/LocalTransferSession.h"
#include "receive/WinIncomingTransferRequest.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace lumadrop {

class Clock;
class FolderHandle;
class TransferStorage;

// The server's bookkeeping: requests waiting for a decision (and those whose body is still being
// read), open sessions with what they stored, and the final names reserved by uploads under way.
// Every count that one sender could exhaust is also kept per sender, so that admission can give
// each sender a share instead of first come, first served.
class TransferSessionRegistry {
public:
    using SessionPtr = std::shared_ptr<LocalTransferSession>;
    enum class OpenOutcome { Opened, AlreadyOpen, NotAccepted, Full };

    explicit TransferSessionRegistry(Clock& clock);
    ~TransferSessionRegistry();

    // Requests whose body is still arriving hold a pending slot too.
    void beginAdmission(const QString& address);
    void endAdmission(const QString& address);
    // Held pending slots: admitted requests and bodies being read.
    int pendingHeld() const;
    int pendingHeldByAddress(const QString& address) const;
    int pendingByFingerprint(const QString& fingerprint) const;

    void addPending(const IncomingRequestPtr& request);
    void removePending(const QString& transferId);
    IncomingRequestPtr pendingRequest(const QString& transferId) const;
    int pendingCount() const { return int(_pendingOrder.size()); }
    const std::vector<QString>& pendingOrder() const { return _pendingOrder; }

    OpenOutcome openSession(const IncomingRequestPtr& request);
    SessionPtr session(const QString& transferId) const;
    std::shared_ptr<TransferStorage> storage(const QString& transferId) const;
    int sessionCount() const { return int(_sessions.size()); }
    // The session's last file is stored: its files stay, the session goes.
    void completeSession(const QString& transferId, const SessionPtr& session);
    // Marks the session cancelled, removes what it stored (only what is still unchanged) and forgets it.
    void rollBack(const QString& transferId, const SessionPtr& session);
    // The session was active (bytes arrived or a file was stored).
    void touch(const SessionPtr& session);
    // The time after which the session is rolled back whatever it does.
    qint64 deadlineMs(const QString& transferId) const;

    // Forgets requests past their lifetime and rolls back idle or overdue sessions.
    void prune();
    // Rolls back every session and forgets everything.
    void clear();

    // A final name in the folder that no file and no other upload has: reserved until released.
    // onDisk false: only other uploads' names are passed over, for a caller whose rename refuses an existing
    // name anyway (one look-up fewer per file).
    QString reserveUniqueName(const FolderHandle& folder, const QString& name, bool onDisk = true);
    void releasePath(const QString& path) { _reservedPaths.remove(path); }

private:
    struct Open {
        SessionPtr session;
        QString fingerprint;
        qint64 deadlineMs = 0; // UTC
        std::shared_ptr<TransferStorage> storage;
    };

    Clock& _clock;
    std::map<QString, IncomingRequestPtr> _pendingRequests;
    std::vector<QString> _pendingOrder; // insertion order of _pendingRequests
    QHash<QString, int> _admissionsByAddress;
    int _admissions = 0;
    std::map<QString, Open> _sessions;
    QSet<QString> _reservedPaths;
};

} // namespace lumadrop
