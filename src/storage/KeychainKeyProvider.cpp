/*
 * Reads and writes the data key as a Base64 text item through QtKeychain jobs. readKey and
 * storeKey each build a job and a function that turns the finished job into an Outcome; _run
 * starts the job against a timer and passes on whichever result comes first. The job is left to
 * finish by itself, while the timer and the connections hang on _context.
 */
#include "storage/KeychainKeyProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <qt6keychain/keychain.h>

#include <memory>

namespace lumadrop {

namespace {

// The split matters to the caller: Unavailable lets it turn to a key file, Failed does not.
// Unlisted errors count as Failed, so an unfamiliar one does not weaken where the key is kept.
DataKeyProvider::Outcome failureOf(const QKeychain::Job* job) {
    const QString message = job->errorString();
    switch (job->error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // what a session without a Secret Service on the bus reports
        return DataKeyProvider::Outcome::unavailable("keyring_unavailable", message);
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return DataKeyProvider::Outcome::failed("keyring_access_denied", message);
    default:
        return DataKeyProvider::Outcome::failed("keyring_failed", message);
    }
}

} // namespace

KeychainKeyProvider::KeychainKeyProvider(Clock& clock, const QString& profileDir, std::chrono::milliseconds timeout)
    : _clock(clock)
    , _itemKey(itemKeyFor(profileDir))
    , _timeout(timeout) {}

QString KeychainKeyProvider::itemKeyFor(const QString& profileDir) {
    const QFileInfo info(profileDir);
    QString path = info.canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist; the cleaned absolute path is
    // used then, so /data/x/../p becomes /data/p.
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QLatin1String(kKeyringItemPrefix) + QString::fromLatin1(hash.left(kKeyringItemHashDigits));
}

void KeychainKeyProvider::readKey(Callback done) {
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kKeyringService));
    _run(
        job,
        [](QKeychain::Job* finished) {
            if (finished->error() == QKeychain::EntryNotFound)
                return Outcome::notFound();
            if (finished->error() != QKeychain::NoError)
                return failureOf(finished);
            QByteArray text = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData().toLatin1();
            QByteArray key = QByteArray::fromBase64(text);
            OPENSSL_cleanse(text.data(), size_t(text.size()));
            // fromBase64 skips characters that are not Base64, so the length check is what catches
            // an item holding something else.
            if (key.size() != kDataKeyBytes) {
                OPENSSL_cleanse(key.data(), size_t(key.size()));
                // Never replaced by a new key: the data it guards may still be recoverable.
                return Outcome::failed("keyring_item_invalid", "The keyring item does not hold a key.");
            }
            return Outcome::ok(std::move(key));
        },
        std::move(done));
}

void KeychainKeyProvider::storeKey(const QByteArray& key, Callback done) {
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeyringService));
    job->setTextData(QString::fromLatin1(key.toBase64()));
    _run(
        job,
        [](QKeychain::Job* finished) {
            return finished->error() == QKeychain::NoError ? Outcome::ok() : failureOf(finished);
        },
        std::move(done));
}

void KeychainKeyProvider::_run(QKeychain::Job* job, std::function<Outcome(QKeychain::Job*)> interpret, Callback done) {
    job->setKey(_itemKey);
    job->setInsecureFallback(false);
    // The job deletes itself once finished. It is never deleted from here: a job abandoned after
    // the time-out may still have a keyring call in flight that refers to it.
    job->setAutoDelete(true);

    // Shared by both handlers; a non-empty done means nothing has been reported yet.
    struct Pending {
        Callback done;
        QMetaObject::Connection finished;
        Timer* timer = nullptr;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->timer = _clock.createTimer(&_context).release();
    pending->timer->setSingleShot(true);

    auto settle = [pending](Outcome outcome) {
        if (!pending->done)
            return;
        QObject::disconnect(pending->finished);
        pending->timer->stop();
        // deleteLater, as this may run inside the timer's own timeout signal.
        pending->timer->deleteLater();
        // done is emptied before it is called and called last, so a second settle does nothing and
        // done is free to start another job.
        auto done = std::move(pending->done);
        pending->done = nullptr;
        done(std::move(outcome));
    };
    pending->finished =
        QObject::connect(job, &QKeychain::Job::finished, &_context,
                         [settle, interpret](QKeychain::Job* finished) { settle(interpret(finished)); });
    QObject::connect(pending->timer, &Timer::timeout, &_context, [settle] {
        settle(Outcome::failed("keyring_timeout", "The keyring did not answer in time (is it locked?)."));
    });
    // The timer starts first: if the job finished inside start(), settle would stop a running
    // timer, while the other order would start one already settled.
    pending->timer->start(_timeout);
    job->start();
}

} // namespace lumadrop
