/*
 * Holds the device's certificate, private key and fingerprint as text and builds TLS objects from
 * them. init() must come first: it reads the three store entries, and when certificate or key is
 * missing it generates a pair on a pool thread and hands it to _adoptGenerated(), back on this
 * object's thread, to be kept and stored. getServerContext() parses the held texts anew on each
 * call, while getTrustedClient() depends only on the fingerprint it is given.
 */
#include "identity/TlsCertService.h"

#include "core/CertificateFingerprint.h"
#include "core/Clock.h"
#include "core/OpenSslPtr.h"
#include "identity/CertificateFactory.h"
#include "net/PinnedHttpsClient.h"
#include "storage/EncryptedStore.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <QFutureWatcher>
#include <QSslKey>
#include <QTimer>
#include <QtConcurrent>

namespace lumadrop {

TlsCertService::TlsCertService(EncryptedStore& store, Clock& clock, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _clock(clock) {}

TlsCertService::~TlsCertService() = default;

// With this object as the timer's context, a pending callback is dropped if the service is
// destroyed first.
void TlsCertService::_finish(const std::function<void(Result<void>)>& done, Result<void> result) {
    // Always later, so a caller never sees its callback run inside init().
    QTimer::singleShot(0, this, [done, result = std::move(result)] { done(result); });
}

void TlsCertService::init(std::function<void(Result<void>)> done) {
    std::optional<QString> entries[3];
    const QString* keys[3] = {&kCertificateEntry, &kPrivateKeyEntry, &kFingerprintEntry};
    for (int i = 0; i < 3; ++i) {
        // A failed read ends init() instead of counting as a missing entry; otherwise a passing
        // store error would lead to a new identity written over the kept one. The members are
        // untouched until all three reads succeed.
        Result<std::optional<QString>> read = _store.read(*keys[i]);
        if (!read) {
            _finish(done, read.error());
            return;
        }
        entries[i] = std::move(read.value());
    }
    // An absent entry and an empty one are treated alike from here on.
    _certificatePem = entries[0].value_or(QString());
    _privateKeyPem = entries[1].value_or(QString());
    _fingerprint = entries[2].value_or(QString());
    // A kept identity is used as it is; a missing fingerprint is not recomputed.
    if (!_certificatePem.isEmpty() && !_privateKeyPem.isEmpty()) {
        _finish(done, Result<void>::success());
        return;
    }

    CertificateFactory::Options options;
    // The clock is read here, on the calling thread. The task gets a copy of the options and
    // touches no member, so it can outlast this object.
    options.notBeforeMs = _clock.utcNowMs();
    using Outcome = std::shared_ptr<Result<CertificateFactory::Identity>>;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture(), so that even a task that ends at once is noticed. The watcher
    // is a child of this object: if the service goes first, done is not called.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, done] {
        const Outcome outcome = watcher->result();
        // Deferred because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        if (!*outcome) {
            done(outcome->error());
            return;
        }
        _adoptGenerated((*outcome)->certificatePem, (*outcome)->privateKeyPem, done);
    });
    watcher->setFuture(QtConcurrent::run([options] {
        auto outcome = std::make_shared<Result<CertificateFactory::Identity>>(CertificateFactory::generate(options));
        // Pool threads outlive the task: hand back OpenSSL's per-thread state (random generator, error
        // queue) now rather than whenever the pool retires the thread.
        OPENSSL_thread_stop();
        return outcome;
    }));
}

void TlsCertService::_adoptGenerated(const QString& certificatePem, const QString& privateKeyPem,
                                     const std::function<void(Result<void>)>& done) {
    _certificatePem = certificatePem;
    _privateKeyPem = privateKeyPem;
    const Result<QString> fingerprint = CertificateFingerprint::fromPem(certificatePem);
    _fingerprint = fingerprint ? *fingerprint : QString();
    // Writing stops at the first failure, but the members are already set, so the new identity is
    // in use for this run although done receives the error. A certificate stored without any key
    // makes the next init() generate again.
    for (const auto& [key, value] :
         {std::pair{&kCertificateEntry, &_certificatePem}, std::pair{&kPrivateKeyEntry, &_privateKeyPem},
          std::pair{&kFingerprintEntry, &_fingerprint}}) {
        if (Result<void> written = _store.write(*key, *value); !written) {
            done(written);
            return;
        }
    }
    done(Result<void>::success());
}

Result<QSslConfiguration> TlsCertService::getServerContext() const {
    const auto unavailable = [] {
        // A failed parse leaves entries in OpenSSL's error queue for this thread, where a later,
        // unrelated call could take them for its own.
        ERR_clear_error();
        return Result<QSslConfiguration>::failure("identity_unavailable",
                                                  "The device certificate or key cannot be used.");
    };
    // Qt accepts a certificate and a key that do not belong together; the handshake would then fail
    // for every peer, so check the pair here.
    const QByteArray certificateBytes = _certificatePem.toUtf8();
    const QByteArray keyBytes = _privateKeyPem.toUtf8();
    BioPtr certificateIn = bioOver(certificateBytes);
    BioPtr keyIn = bioOver(keyBytes);
    X509Ptr certificate(PEM_read_bio_X509(certificateIn.get(), nullptr, nullptr, nullptr));
    EvpPkeyPtr key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
    // The null tests must precede the pair check, which needs both objects.
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1)
        return unavailable();

    const QSslCertificate qtCertificate(certificateBytes, QSsl::Pem);
    // Qt has to be told the algorithm, so the key is expected to be RSA.
    const QSslKey qtKey(keyBytes, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (qtCertificate.isNull() || qtKey.isNull())
        return unavailable();

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({});
    configuration.setLocalCertificate(qtCertificate);
    configuration.setPrivateKey(qtKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

std::unique_ptr<PinnedHttpsClient> TlsCertService::getTrustedClient(const QString& expectedFingerprint) const {
    return std::make_unique<PinnedHttpsClient>(expectedFingerprint, _clock);
}

} // namespace lumadrop
