#pragma once

#include "core/Result.h"
#include "storage/PreferenceKeys.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

namespace lumadrop {

class Clock;
class EncryptedStore;
class PinnedHttpsClient;

// The device's TLS identity: loaded from the encrypted store, or generated once (off the event loop)
// when the certificate or key is missing. Serves the server's TLS settings and pinned clients.
class TlsCertService : public QObject {
    Q_OBJECT
public:
    static inline const QString kCertificateEntry = QString::fromLatin1(PreferenceKeys::kTlsCertPem);
    static inline const QString kPrivateKeyEntry = QString::fromLatin1(PreferenceKeys::kTlsPrivateKeyPem);
    static inline const QString kFingerprintEntry = QString::fromLatin1(PreferenceKeys::kTlsCertFingerprint);

    TlsCertService(EncryptedStore& store, Clock& clock, QObject* parent = nullptr);
    ~TlsCertService() override;

    // Loads or creates the identity; done runs later on the event loop with a store failure, or a
    // generation failure, passed on. The store must be open.
    void init(std::function<void(Result<void>)> done);

    // Each is empty while there is none: before init completes, and (fingerprint only) when the store
    // kept certificate and key but lost the fingerprint entry.
    const QString& certificatePem() const { return _certificatePem; }
    const QString& privateKeyPem() const { return _privateKeyPem; }
    const QString& fingerprint() const { return _fingerprint; }

    // Server side TLS: own certificate and key, no trusted roots, no client certificate requested,
    // the TLS library's default protocols. Error "identity_unavailable" when the PEMs do not parse
    // or do not belong together.
    Result<QSslConfiguration> getServerContext() const;

    // An HTTPS client that accepts only the certificate with exactly this fingerprint.
    std::unique_ptr<PinnedHttpsClient> getTrustedClient(const QString& expectedFingerprint) const;

private:
    void _adoptGenerated(const QString& certificatePem, const QString& privateKeyPem,
                         const std::function<void(Result<void>)>& done);
    void _finish(const std::function<void(Result<void>)>& done, Result<void> result);

    EncryptedStore& _store;
    Clock& _clock;
    QString _certificatePem;
    QString _privateKeyPem;
    QString _fingerprint;
};

} // namespace lumadrop
