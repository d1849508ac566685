#pragma once

#include "core/Clock.h"
#include "storage/DataKeyProvider.h"
#include "storage/StorageConstants.h"

#include <QObject>
#include <QString>

namespace QKeychain {
class Job;
}

namespace lumadrop {

// The data key as one small item in the desktop keyring (Secret Service through QtKeychain), named
// after the profile so that profiles never share a key. QtKeychain's plain-file fallback stays off.
class KeychainKeyProvider : public DataKeyProvider {
public:
    KeychainKeyProvider(Clock& clock, const QString& profileDir, std::chrono::milliseconds timeout = kKeyringTimeout);

    // "data-key:" and the start of the SHA-256 of the profile folder's canonical path.
    static QString itemKeyFor(const QString& profileDir);

    void readKey(Callback done) override;
    void storeKey(const QByteArray& key, Callback done) override;
    EncryptedStore::Protection protection() const override { return EncryptedStore::Protection::OsKeyring; }

    const QString& itemKey() const { return _itemKey; }

private:
    // Starts job and reports through done when it finishes or the time-out passes, whichever is first.
    void _run(QKeychain::Job* job, std::function<Outcome(QKeychain::Job*)> interpret, Callback done);

    Clock& _clock;
    QString _itemKey;
    std::chrono::milliseconds _timeout;
    // Owns the timers and the job connections: none of them outlives the provider.
    QObject _context;
};

} // namespace lumadrop
