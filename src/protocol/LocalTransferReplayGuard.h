#pragma once

#include <QHash>
#include <QString>

#include <set>
#include <utility>

namespace lumadrop {

class Clock;

// Remembers the nonce of every accepted proof for as long as that proof could still pass the
// freshness check, so that a copy of it is refused. Memory is bounded, and shared fairly: each
// entry is charged to the key that signed the proof and to the address it came from, and neither
// holds more than its share. A key or address at its share makes room by forgetting its own
// earliest proofs: replaying its own requests gains it nothing it could not get by signing new ones.
// When the guard as a whole is full, room is made in the address that holds the most entries (the
// newcomer's own when nobody holds more than it does), so a flood never locks other senders out and
// never forgets the proofs of a sender holding less than the flooder.
class LocalTransferReplayGuard {
public:
    // Whose proof a nonce belongs to: the verified key and the source address of the request.
    struct Sender {
        QString fingerprint;
        QString address;
    };
    struct Limits {
        qsizetype maxEntries;
        qsizetype maxEntriesPerSender;
    };
    // About 190 bytes a nonce and three places in ordered sets: under 2 MiB in all.
    static constexpr qsizetype kMaxEntries = 4096;
    // Per key and per address. An honest sender holds one entry per request of the last four minutes
    // and has at most four of them pending, so 64 leaves it ample room for retries and many devices
    // behind one address; 64 addresses, each at its share, are needed to fill the guard at all.
    static constexpr qsizetype kMaxEntriesPerSender = 64;
    static constexpr Limits kDefaultLimits{kMaxEntries, kMaxEntriesPerSender};

    explicit LocalTransferReplayGuard(const Clock& clock, Limits limits = kDefaultLimits);

    // True (and remembered) when a proof issued at issuedAtMs could pass the freshness check now and
    // its nonce has not been accepted while it could. Never refuses for want of room.
    bool consume(const QString& nonce, qint64 issuedAtMs, const Sender& sender);
    void clear();

    qsizetype size() const { return _entries.size(); }
    qsizetype heldByAddress(const QString& address) const { return _held(_byAddress, address); }
    qsizetype heldByFingerprint(const QString& fingerprint) const { return _held(_byFingerprint, fingerprint); }
    // Keys and addresses that hold an entry; each count is at most size().
    qsizetype trackedKeys() const { return _byFingerprint.size(); }
    qsizetype trackedAddresses() const { return _byAddress.size(); }
    const Limits& limits() const { return _limits; }

private:
    // (last UTC ms at which the proof passes the freshness check, nonce), earliest first.
    using Order = std::set<std::pair<qint64, QString>>;
    struct Entry {
        qint64 lastFreshMs = 0;
        QString fingerprint;
        QString address;
    };

    static qsizetype _held(const QHash<QString, Order>& orders, const QString& holder);
    // Forgets the holder's entry that stops being fresh first.
    void _forgetEarliest(const QHash<QString, Order>& orders, const QString& holder);
    void _prune(qint64 nowMs);
    void _forget(QString nonce);
    // The address whose earliest entry makes room when the guard is full.
    QString _fullestAddress(const QString& newcomer) const;

    const Clock& _clock;
    Limits _limits;
    QHash<QString, Entry> _entries; // nonce → entry
    Order _byFreshness;
    QHash<QString, Order> _byAddress;
    QHash<QString, Order> _byFingerprint;
};

} // namespace lumadrop
