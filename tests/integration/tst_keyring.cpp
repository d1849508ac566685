/*
 * Checks where the key of an encrypted store is kept, and what opening the store reports, in three
 * kinds of desktop session. The environment picks one case per process, so a test whose case does
 * not match skips itself. The tests use stores made by the factory, then look behind them: raw
 * keychain jobs read or delete the item, and the key found there is tried on the sealed file. A
 * store is destroyed before another one opens the same profile, so a value read back must have
 * come from disk.
 */
#include "OpenStore.h"
#include "TempDir.h"
#include "core/SystemClock.h"
#include "core/VirtualClock.h"
#include "storage/EncryptedStoreFactory.h"
#include "storage/KeychainKeyProvider.h"
#include "storage/SecretsEnvelope.h"
#include "storage/StorageConstants.h"

#include <QFile>
#include <QtTest>

#include <qt6keychain/keychain.h>

using namespace lumadrop;
using Protection = EncryptedStore::Protection;

// tst_keyring.run starts this suite once per kind of session and names it in LUMADROP_KEYRING_CASE:
// "keyring" (an unlocked Secret Service), "none" (nothing on the bus answers for it) or "silent"
// (the Secret Service name is owned by a process that never replies, like a locked keyring's prompt).
namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a keychain job to its end; the job deletes itself afterwards.
QKeychain::Error runJob(QKeychain::Job* job, const QString& key, QByteArray* text = nullptr) {
    job->setKey(key);
    // With the fallback off, a missing keyring comes back as an error instead of being replaced by
    // plain-text settings, which would prove nothing about the keyring.
    job->setInsecureFallback(false);
    // Empty means the job is still running; NoError could not say that, as it is itself a result.
    std::optional<QKeychain::Error> error;
    QObject::connect(job, &QKeychain::Job::finished, [&](QKeychain::Job* finished) {
        error = finished->error();
        // The cast is unchecked, so text may be passed only with a ReadPasswordJob. Latin-1 loses
        // nothing here because the item holds base64.
        if (text && finished->error() == QKeychain::NoError)
            *text = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData().toLatin1();
    });
    job->start();
    QElapsedTimer waited;
    waited.start();
    // The answer arrives through the event loop, so waiting has to keep that loop turning.
    while (!error && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return error.value_or(QKeychain::OtherError);
}

// Gives the decoded key of a profile's item. A missing item and a failed read both give an empty
// array, which the last check on a deleted item relies on.
QByteArray keyringKey(const QString& itemKey) {
    QByteArray text;
    if (runJob(new QKeychain::ReadPasswordJob(kKeyringService), itemKey, &text) != QKeychain::NoError)
        return {};
    return QByteArray::fromBase64(text);
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
    const QString _case = qEnvironmentVariable("LUMADROP_KEYRING_CASE");

    // The names become separate places under one temporary root, so two profiles share the
    // session's keyring but no files.
    ProfileDirectory profileIn(const TempDir& dir, const QString& name) {
        auto profile = ProfileDirectory::open(dir.file(name));
        Q_ASSERT(profile.ok());
        return *profile;
    }

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase skips the whole suite, so a direct start without the runner
        // touches no keyring.
        if (_case.isEmpty())
            QSKIP("needs a prepared D-Bus session: run through tst_keyring.run");
    }

    void withASecretServiceTheKeyIsKeptInTheKeyring() {
        if (_case != "keyring")
            QSKIP("needs an unlocked Secret Service");
        TempDir dir;
        SystemClock clock;
        const ProfileDirectory a = profileIn(dir, "a");
        const ProfileDirectory b = profileIn(dir, "b");
        {
            auto store = EncryptedStoreFactory::create(a, clock);
            const auto opened = openAndWait(*store);
            QVERIFY2(opened.ok(), qPrintable(why(opened)));
            QCOMPARE(store->protection(), Protection::OsKeyring);
            QVERIFY(store->write("tls_private_key_pem", "key of a").ok());
            QVERIFY(store->write("tls_cert_fingerprint", "ab:cd").ok());
        }
        // A key file beside the keyring item would put the key on disk next to the data it
        // protects.
        QVERIFY(!QFile::exists(a.keyFile()));
        {
            auto again = EncryptedStoreFactory::create(a, clock);
            QVERIFY(openAndWait(*again).ok());
            QCOMPARE(again->protection(), Protection::OsKeyring);
            QCOMPARE(again->read("tls_private_key_pem").value(), QString("key of a"));
            QCOMPARE(again->read("tls_cert_fingerprint").value(), QString("ab:cd"));
        }
        {
            auto other = EncryptedStoreFactory::create(b, clock);
            QVERIFY(openAndWait(*other).ok());
            QCOMPARE(other->protection(), Protection::OsKeyring);
            // Profile b uses the same keyring and must still not see a's secret: the read succeeds
            // and finds no value.
            QCOMPARE(other->read("tls_private_key_pem").value(), std::nullopt);
            QVERIFY(other->write("tls_private_key_pem", "key of b").ok());
        }

        // Each profile has its own item, and that item's key is the one that sealed the profile's file.
        const QString itemA = KeychainKeyProvider::itemKeyFor(a.path());
        const QString itemB = KeychainKeyProvider::itemKeyFor(b.path());
        QVERIFY(itemA != itemB);
        const QByteArray keyA = keyringKey(itemA);
        const QByteArray keyB = keyringKey(itemB);
        QCOMPARE(keyA.size(), kDataKeyBytes);
        QCOMPARE(keyB.size(), kDataKeyBytes);
        QVERIFY(keyA != keyB);
        QVERIFY(SecretsEnvelope::open(keyA, readAll(a.secretsFile())).ok());
        QVERIFY(SecretsEnvelope::open(keyB, readAll(b.secretsFile())).ok());
        // Without this cross-check the two successes above would not show that each file depends
        // on its own key.
        QVERIFY(!SecretsEnvelope::open(keyB, readAll(a.secretsFile())).ok());

        // The item gone with the file still there: the data is reported lost, not replaced.
        const QByteArray sealed = readAll(a.secretsFile());
        QCOMPARE(runJob(new QKeychain::DeletePasswordJob(kKeyringService), itemA), QKeychain::NoError);
        auto orphan = EncryptedStoreFactory::create(a, clock);
        const auto opened = openAndWait(*orphan);
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error().code, QString("data_key_lost"));
        // The failed open must leave the sealed bytes as they were, since they become readable
        // again if the item is restored.
        QCOMPARE(readAll(a.secretsFile()), sealed);
        QVERIFY(!QFile::exists(a.keyFile()));
        // Nor may it store a fresh key: a later open would then find an item that does not fit the
        // file.
        QVERIFY(keyringKey(itemA).isEmpty());
    }

    void withoutASecretServiceTheKeyFileIsUsedAtOnce() {
        if (_case != "none")
            QSKIP("needs a session without a Secret Service");
        TempDir dir;
        // Never advanced: an answer can only come from the keyring failing fast, not from a time-out.
        VirtualClock clock;
        const ProfileDirectory profile = profileIn(dir, "p");
        {
            auto store = EncryptedStoreFactory::create(profile, clock);
            const auto opened = openAndWait(*store);
            QVERIFY2(opened.ok(), qPrintable(why(opened)));
            QCOMPARE(store->protection(), Protection::UserKeyFile);
            QVERIFY(store->write("tls_cert_pem", "certificate").ok());
        }
        QFile key(profile.keyFile());
        // The key file holds the key as raw bytes, unlike the base64 text in the keyring.
        QCOMPARE(key.size(), kDataKeyBytes);
        // The second open has to pick up the existing key file; with a new key the certificate
        // could not be read back.
        auto again = EncryptedStoreFactory::create(profile, clock);
        QVERIFY(openAndWait(*again).ok());
        QCOMPARE(again->protection(), Protection::UserKeyFile);
        QCOMPARE(again->read("tls_cert_pem").value(), QString("certificate"));
    }

    void aKeyringThatNeverAnswersFailsTheOpenAfterTheTimeOut() {
        if (_case != "silent")
            QSKIP("needs a Secret Service that never answers");
        TempDir dir;
        VirtualClock clock;
        const ProfileDirectory profile = profileIn(dir, "p");
        auto store = EncryptedStoreFactory::create(profile, clock);
        std::optional<Result<void>> result;
        // The open is started without openAndWait because it has to stay pending while the test
        // moves the clock.
        store->open([&](Result<void> r) { result = std::move(r); });
        // This is real time, in which the request can go out; the virtual clock stands still
        // meanwhile.
        QTest::qWait(300);
        QVERIFY(!result); // the keyring call is really waiting
        // Stopping one millisecond short pins the limit: the open is still pending at
        // kKeyringTimeout - 1 ms and fails at exactly kKeyringTimeout.
        clock.advance(kKeyringTimeout - std::chrono::milliseconds(1));
        QTest::qWait(20);
        QVERIFY(!result);
        clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 1000);
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, QString("keyring_timeout"));
        QVERIFY(!store->isOpen());
        // No weaker fallback and no new key: the user may unlock the keyring and try again.
        QVERIFY(!QFile::exists(profile.keyFile()));
        QVERIFY(!QFile::exists(profile.secretsFile()));
    }
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
