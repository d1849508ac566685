#include "LoopbackHttpsServer.h"
#include "TestIdentities.h"
#include "core/CertificateFingerprint.h"
#include "core/OpenSslPtr.h"
#include "core/VirtualClock.h"
#include "identity/CertificateFactory.h"
#include "identity/TlsCertService.h"
#include "net/PinnedHttpsClient.h"
#include "storage/InMemoryEncryptedStore.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QBuffer>
#include <QNetworkReply>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

constexpr int kGenerationWaitMs = 60'000;
constexpr int kNetworkWaitMs = 10'000;

// Remembers the order of reads and writes.
class RecordingStore : public InMemoryEncryptedStore {
public:
    RecordingStore() {
        open([](Result<void>) {});
    }
    Result<std::optional<QString>> read(const QString& key) const override {
        reads.append(key);
        return InMemoryEncryptedStore::read(key);
    }
    Result<void> write(const QString& key, const QString& value) override {
        writes.append(key);
        return InMemoryEncryptedStore::write(key, value);
    }
    mutable QStringList reads;
    QStringList writes;
};

Result<void> initialise(TlsCertService& service) {
    std::optional<Result<void>> outcome;
    service.init([&](Result<void> result) { outcome = std::move(result); });
    if (outcome)
        return Result<void>::failure("test", "init completed inside the call");
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, kGenerationWaitMs))
        return Result<void>::failure("test", "init never completed");
    return *outcome;
}

QSslConfiguration serverConfiguration(const TestIdentities::Identity& identity) {
    RecordingStore store;
    store.write(TlsCertService::kCertificateEntry, identity.certificatePem);
    store.write(TlsCertService::kPrivateKeyEntry, identity.privateKeyPem);
    store.write(TlsCertService::kFingerprintEntry, identity.fingerprint);
    VirtualClock clock;
    TlsCertService service(store, clock);
    if (!initialise(service))
        qFatal("Could not load a test identity");
    const Result<QSslConfiguration> configuration = service.getServerContext();
    if (!configuration)
        qFatal("No server context for a test identity");
    return *configuration;
}

const TestIdentities::Identity& expiredA() {
    static const TestIdentities::Identity identity = [] {
        CertificateFactory::Options options;
        options.notBeforeMs = QDateTime::currentMSecsSinceEpoch() - 400LL * 86'400'000;
        return TestIdentities::generate(options);
    }();
    return identity;
}

bool finishes(QNetworkReply* reply) {
    return reply->isFinished() || QSignalSpy(reply, &QNetworkReply::finished).wait(kNetworkWaitMs);
}

QStringList pemLines(const QString& pem) {
    QStringList lines = pem.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An upload body that never runs dry and counts what was taken from it.
class EndlessBody : public QIODevice {
public:
    qint64 served = 0;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        std::fill_n(data, maxSize, 'x');
        served += maxSize;
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

class TestIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatedCertificateHasExactlyTheDeviceFields() {
        const qint64 notBeforeMs = QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 123), Qt::UTC).toMSecsSinceEpoch();
        CertificateFactory::Options options;
        options.notBeforeMs = notBeforeMs;
        const Result<CertificateFactory::Identity> made = CertificateFactory::generate(options);
        QVERIFY(made.ok());

        const QByteArray certificatePem = made->certificatePem.toLatin1();
        const BioPtr certificateIn = bioOver(certificatePem);
        const X509Ptr certificate(PEM_read_bio_X509(certificateIn.get(), nullptr, nullptr, nullptr));
        QVERIFY(certificate);
        QCOMPARE(X509_get_version(certificate.get()), 2); // v3
        QCOMPARE(ASN1_INTEGER_get(X509_get0_serialNumber(certificate.get())), 1L);

        const X509_NAME* subject = X509_get_subject_name(certificate.get());
        QCOMPARE(X509_NAME_entry_count(subject), 2);
        const std::pair<int, const char*> expectedNames[] = {{NID_commonName, "Lumadrop Device"},
                                                             {NID_organizationName, "Orvane Studios"}};
        for (int i = 0; i < 2; ++i) {
            const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, i);
            QCOMPARE(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), expectedNames[i].first);
            QCOMPARE(X509_NAME_ENTRY_set(entry), i); // each in its own RDN
            const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
            QCOMPARE(ASN1_STRING_type(value), V_ASN1_PRINTABLESTRING);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value)),
                     QByteArray(expectedNames[i].second));
        }
        QCOMPARE(X509_NAME_cmp(X509_get_issuer_name(certificate.get()), subject), 0);

        const ASN1_TIME* notBefore = X509_get0_notBefore(certificate.get());
        const ASN1_TIME* notAfter = X509_get0_notAfter(certificate.get());
        QCOMPARE(ASN1_STRING_type(notBefore), V_ASN1_UTCTIME);
        QCOMPARE(ASN1_STRING_type(notAfter), V_ASN1_UTCTIME);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(notBefore))),
                 QByteArray("260101000000Z"));
        int days = 0;
        int seconds = 0;
        QVERIFY(ASN1_TIME_diff(&days, &seconds, notBefore, notAfter));
        QCOMPARE(days, 365);
        QCOMPARE(seconds, 0);

        EVP_PKEY* publicKey = X509_get0_pubkey(certificate.get());
        QCOMPARE(EVP_PKEY_get_base_id(publicKey), EVP_PKEY_RSA);
        QCOMPARE(EVP_PKEY_get_bits(publicKey), 2048);
        BIGNUM* exponent = nullptr;
        QVERIFY(EVP_PKEY_get_bn_param(publicKey, "e", &exponent));
        const BignumPtr ownedExponent(exponent);
        QVERIFY(BN_is_word(exponent, 65537));

        QCOMPARE(X509_get_signature_nid(certificate.get()), NID_sha256WithRSAEncryption);
        const X509_ALGOR* signatureAlgorithm = nullptr;
        X509_get0_signature(nullptr, &signatureAlgorithm, certificate.get());
        int parameterType = 0;
        X509_ALGOR_get0(nullptr, &parameterType, nullptr, signatureAlgorithm);
        QCOMPARE(parameterType, V_ASN1_NULL);
        QCOMPARE(X509_get_ext_count(certificate.get()), 0);
        QCOMPARE(X509_verify(certificate.get(), publicKey), 1);

        const QStringList certificateLines = pemLines(made->certificatePem);
        QCOMPARE(certificateLines.first(), QStringLiteral("-----BEGIN CERTIFICATE-----"));
        QCOMPARE(certificateLines.last(), QStringLiteral("-----END CERTIFICATE-----"));
        for (qsizetype i = 1; i < certificateLines.size() - 2; ++i)
            QCOMPARE(certificateLines[i].size(), 64);
        QVERIFY(certificateLines[certificateLines.size() - 2].size() <= 64);

        // Unencrypted PKCS#8 with rsaEncryption and NULL parameters, matching the certificate.
        const QStringList keyLines = pemLines(made->privateKeyPem);
        QCOMPARE(keyLines.first(), QStringLiteral("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(keyLines.last(), QStringLiteral("-----END PRIVATE KEY-----"));
        for (qsizetype i = 1; i < keyLines.size() - 2; ++i)
            QCOMPARE(keyLines[i].size(), 64);
        const QByteArray keyPem = made->privateKeyPem.toLatin1();
        const BioPtr keyIn = bioOver(keyPem);
        const OpenSslPtr<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
            PEM_read_bio_PKCS8_PRIV_KEY_INFO(keyIn.get(), nullptr, nullptr, nullptr));
        QVERIFY(info);
        const ASN1_OBJECT* keyAlgorithm = nullptr;
        const X509_ALGOR* keyAlgorithmIdentifier = nullptr;
        QVERIFY(PKCS8_pkey_get0(&keyAlgorithm, nullptr, nullptr, &keyAlgorithmIdentifier, info.get()));
        QCOMPARE(OBJ_obj2nid(keyAlgorithm), NID_rsaEncryption);
        X509_ALGOR_get0(nullptr, &parameterType, nullptr, keyAlgorithmIdentifier);
        QCOMPARE(parameterType, V_ASN1_NULL);
        const EvpPkeyPtr privateKey(EVP_PKCS82PKEY(info.get()));
        QCOMPARE(X509_check_private_key(certificate.get(), privateKey.get()), 1);
    }

    void firstStartGeneratesAndStoresTheIdentity() {
        RecordingStore store;
        VirtualClock clock;
        TlsCertService service(store, clock);
        QVERIFY(service.fingerprint().isEmpty());
        const Result<void> result = initialise(service);
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().message));

        const QStringList entries{"tls_cert_pem", "tls_private_key_pem", "tls_cert_fingerprint"};
        QCOMPARE(store.reads, entries);
        QCOMPARE(store.writes, entries);
        QCOMPARE(store.values().value("tls_cert_pem"), service.certificatePem());
        QCOMPARE(store.values().value("tls_private_key_pem"), service.privateKeyPem());
        QCOMPARE(store.values().value("tls_cert_fingerprint"), service.fingerprint());
        QVERIFY(QRegularExpression("^([0-9A-F]{2}:){31}[0-9A-F]{2}$").match(service.fingerprint()).hasMatch());
        QCOMPARE(service.fingerprint(), *CertificateFingerprint::fromPem(service.certificatePem()));
        // Validity starts at the injected clock's time.
        const QSslCertificate certificate(service.certificatePem().toLatin1(), QSsl::Pem);
        QCOMPARE(certificate.effectiveDate(), QDateTime::fromMSecsSinceEpoch(clock.utcNowMs() / 1000 * 1000, Qt::UTC));

        // A second start keeps it, writes nothing and needs no generation.
        store.writes.clear();
        TlsCertService second(store, clock);
        QVERIFY(initialise(second).ok());
        QCOMPARE(second.certificatePem(), service.certificatePem());
        QCOMPARE(second.privateKeyPem(), service.privateKeyPem());
        QCOMPARE(second.fingerprint(), service.fingerprint());
        QVERIFY(store.writes.isEmpty());
    }

    void lostKeyMeansANewIdentityAndLostFingerprintMeansNone() {
        const TestIdentities::Identity& a = TestIdentities::a();
        VirtualClock clock;
        {
            RecordingStore store;
            store.write("tls_cert_pem", a.certificatePem);
            store.write("tls_cert_fingerprint", a.fingerprint);
            store.writes.clear();
            TlsCertService service(store, clock);
            QVERIFY(initialise(service).ok());
            QVERIFY(service.fingerprint() != a.fingerprint);
            QVERIFY(service.certificatePem() != a.certificatePem);
            QCOMPARE(store.values().value("tls_cert_fingerprint"), service.fingerprint());
            QCOMPARE(store.writes, (QStringList{"tls_cert_pem", "tls_private_key_pem", "tls_cert_fingerprint"}));
        }
        {
            RecordingStore store;
            store.write("tls_cert_pem", a.certificatePem);
            store.write("tls_private_key_pem", a.privateKeyPem);
            store.writes.clear();
            TlsCertService service(store, clock);
            QVERIFY(initialise(service).ok());
            QCOMPARE(service.certificatePem(), a.certificatePem);
            QCOMPARE(service.privateKeyPem(), a.privateKeyPem);
            QVERIFY(service.fingerprint().isEmpty()); // never recomputed from a kept certificate
            QVERIFY(store.writes.isEmpty());
        }
    }

    void storeFailuresArePassedOn_data() {
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<QString>("expectedCode");
        QTest::newRow("read") << true << "store_read_failed";
        QTest::newRow("write after generation") << false << "store_write_failed";
    }

    void storeFailuresArePassedOn() {
        QFETCH(bool, failReads);
        QFETCH(QString, expectedCode);
        RecordingStore store;
        store.setFailReads(failReads);
        store.setFailWrites(true);
        VirtualClock clock;
        TlsCertService service(store, clock);
        const Result<void> result = initialise(service);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, expectedCode);
    }

    void serverContextNeedsAMatchingCertificateAndKey() {
        const TestIdentities::Identity& a = TestIdentities::a();
        VirtualClock clock;
        RecordingStore store;
        TlsCertService empty(store, clock);
        QCOMPARE(empty.getServerContext().error().code, QStringLiteral("identity_unavailable"));

        store.write("tls_cert_pem", a.certificatePem);
        store.write("tls_private_key_pem", TestIdentities::b().privateKeyPem);
        TlsCertService mismatched(store, clock);
        QVERIFY(initialise(mismatched).ok());
        QCOMPARE(mismatched.getServerContext().error().code, QStringLiteral("identity_unavailable"));

        const QSslConfiguration context = serverConfiguration(a);
        QVERIFY(context.caCertificates().isEmpty());
        QCOMPARE(context.peerVerifyMode(), QSslSocket::VerifyNone);
        QCOMPARE(CertificateFingerprint::fromDer(context.localCertificate().toDer()), a.fingerprint);
    }

    void pinnedClientTrustsExactlyThePinnedCertificate_data() {
        QTest::addColumn<bool>("expiredCertificate");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        const QString a = TestIdentities::a().fingerprint;
        QTest::newRow("pinned certificate") << false << a << true;
        QTest::newRow("pinned certificate, expired") << true << expiredA().fingerprint << true;
        QTest::newRow("another device's fingerprint") << false << TestIdentities::b().fingerprint << false;
        QTest::newRow("fingerprint in lower case") << false << a.toLower() << false;
        QTest::newRow("no fingerprint") << false << QString() << false;
    }

    void pinnedClientTrustsExactlyThePinnedCertificate() {
        QFETCH(bool, expiredCertificate);
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        LoopbackHttpsServer server(serverConfiguration(expiredCertificate ? expiredA() : TestIdentities::a()));
        VirtualClock clock;
        PinnedHttpsClient client(pin, clock);
        QNetworkReply* reply = client.get(server.url("/ping"));
        QVERIFY(finishes(reply));
        if (accepted) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), QByteArray("ok"));
            QCOMPARE(PinnedHttpsClient::failureOf(reply), PinnedHttpsClient::Failure::None);
            QCOMPARE(server.requestHeads().size(), 1);
        } else {
            QVERIFY(reply->error() != QNetworkReply::NoError);
            QCOMPARE(PinnedHttpsClient::failureOf(reply), PinnedHttpsClient::Failure::PinMismatch);
            QTest::qWait(200); // anything the client had sent would have arrived by now
            QCOMPARE(server.handshakesStarted(), 1);
            QCOMPARE(server.bytesRead(), 0);
        }
    }

    void clientsWithDifferentPinsNeverShareAConnection() {
        const TestIdentities::Identity& a = TestIdentities::a();
        LoopbackHttpsServer server(serverConfiguration(a));
        VirtualClock clock;
        PinnedHttpsClient right(a.fingerprint, clock);
        PinnedHttpsClient wrong(TestIdentities::b().fingerprint, clock);

        QNetworkReply* first = right.get(server.url("/ping"));
        QVERIFY(finishes(first));
        QCOMPARE(first->error(), QNetworkReply::NoError);
        QNetworkReply* second = right.get(server.url("/ping"));
        QVERIFY(finishes(second));
        QCOMPARE(second->error(), QNetworkReply::NoError);
        QCOMPARE(server.handshakesStarted(), 1); // kept alive for the same pin

        const qint64 readBefore = server.bytesRead();
        QNetworkReply* other = wrong.get(server.url("/ping"));
        QVERIFY(finishes(other));
        QCOMPARE(PinnedHttpsClient::failureOf(other), PinnedHttpsClient::Failure::PinMismatch);
        QCOMPARE(server.handshakesStarted(), 2);
        QTest::qWait(200);
        QCOMPARE(server.bytesRead(), readBefore);
        QCOMPARE(server.requestHeads().size(), 2);
    }

    void requestsAreSentAsGivenAndRedirectsNotFollowed() {
        const TestIdentities::Identity& a = TestIdentities::a();
        LoopbackHttpsServer server(serverConfiguration(a));
        VirtualClock clock;
        PinnedHttpsClient client(a.fingerprint, clock);

        QNetworkReply* redirect = client.get(server.url("/redirect"));
        QVERIFY(finishes(redirect));
        QCOMPARE(redirect->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(server.requestHeads().size(), 1);

        QNetworkReply* json = client.post(server.url("/json"), R"({"a":1})", "application/json");
        QVERIFY(finishes(json));
        QCOMPARE(json->error(), QNetworkReply::NoError);
        QVERIFY(server.requestHeads().last().contains("Content-Type: application/json"));
        QCOMPARE(server.requestBodies().last(), QByteArray(R"({"a":1})"));

        QByteArray data(300 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        QBuffer body(&data);
        QVERIFY(body.open(QIODevice::ReadOnly));
        QNetworkReply* streamed = client.post(server.url("/upload"), &body, data.size());
        QVERIFY(finishes(streamed));
        QCOMPARE(streamed->error(), QNetworkReply::NoError);
        const QByteArray head = server.requestHeads().last();
        QVERIFY(head.startsWith("POST /upload HTTP/1.1"));
        QVERIFY(head.contains("Content-Length: 307200"));
        QVERIFY(!head.toLower().contains("transfer-encoding"));
        QVERIFY(server.requestBodies().last() == data);
    }

    void connectTimeOutEndsAHandshakeThatNeverCompletes() {
        QTcpServer silentPeer; // accepts TCP, never answers the TLS hello
        QVERIFY(silentPeer.listen(QHostAddress::LocalHost, 0));
        VirtualClock clock;
        PinnedHttpsClient client(TestIdentities::a().fingerprint, clock);
        client.setConnectTimeout(8s);
        QNetworkReply* reply = client.get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silentPeer.serverPort())));
        QTRY_VERIFY(silentPeer.hasPendingConnections());
        clock.advance(7999ms);
        QCoreApplication::processEvents();
        QVERIFY(!reply->isFinished());
        clock.advance(1ms);
        QVERIFY(finishes(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(PinnedHttpsClient::failureOf(reply), PinnedHttpsClient::Failure::ConnectTimeout);
    }

    void responseTimeOutRunsFromTheSentRequestToTheHead() {
        const TestIdentities::Identity& a = TestIdentities::a();
        LoopbackHttpsServer server(serverConfiguration(a));
        VirtualClock clock;
        PinnedHttpsClient client(a.fingerprint, clock);
        client.setConnectTimeout(3s);
        client.setResponseTimeout(5s);
        QNetworkReply* reply = client.post(server.url("/silent"), "body", "text/plain");
        QSignalSpy sent(reply, &QNetworkReply::requestSent);
        QTRY_VERIFY(sent.count() > 0 && server.requestHeads().size() == 1);
        clock.advance(4s); // past the connect time-out, which no longer applies
        QCoreApplication::processEvents();
        QVERIFY(!reply->isFinished());
        clock.advance(1s);
        QVERIFY(finishes(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(PinnedHttpsClient::failureOf(reply), PinnedHttpsClient::Failure::ResponseTimeout);
    }

    void streamedUploadsShareOneConnectionAndCheckThePinFirst() {
        const TestIdentities::Identity& a = TestIdentities::a();
        LoopbackHttpsServer server(serverConfiguration(a));
        VirtualClock clock;
        PinnedHttpsClient client(a.fingerprint, clock);
        const auto upload = [&](PinnedHttpsClient& through, char fill) {
            QByteArray data(3 * 512 * 1024 + 7, fill); // several rounds of reading ahead
            QBuffer body(&data);
            body.open(QIODevice::ReadOnly);
            QNetworkReply* reply = through.post(server.url("/upload"), &body, data.size());
            QSignalSpy progress(reply, &QNetworkReply::uploadProgress);
            if (!finishes(reply))
                qFatal("upload never finished");
            const bool stored = !server.requestBodies().isEmpty() && server.requestBodies().last() == data;
            const bool allSent = !progress.isEmpty() && progress.last().at(0).toLongLong() == data.size() &&
                                 progress.last().at(1).toLongLong() == data.size();
            return std::make_tuple(reply, stored, allSent);
        };
        for (char fill : {'a', 'b'}) {
            const auto [reply, stored, allSent] = upload(client, fill);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 2);
            QCOMPARE(reply->readAll(), QByteArray("ok"));
            QVERIFY(stored);
            QVERIFY(allSent);
        }
        QCOMPARE(server.handshakesStarted(), 1); // the second upload went over the first one's connection
        const QByteArray head = server.requestHeads().last();
        QVERIFY(head.startsWith("POST /upload HTTP/1.1\r\n"));
        QVERIFY(head.contains("Connection: keep-alive"));
        QVERIFY(!head.toLower().contains("expect"));

        client.close(); // drops the idle connection
        QCOMPARE(std::get<0>(upload(client, 'c'))->error(), QNetworkReply::NoError);
        QCOMPARE(server.handshakesStarted(), 2);

        PinnedHttpsClient wrong(TestIdentities::b().fingerprint, clock);
        const qint64 readBefore = server.bytesRead();
        const auto [refused, stored, allSent] = upload(wrong, 'd');
        QCOMPARE(PinnedHttpsClient::failureOf(refused), PinnedHttpsClient::Failure::PinMismatch);
        QVERIFY(refused->error() != QNetworkReply::NoError);
        QVERIFY(!allSent);
        QTest::qWait(200); // anything the client had sent would have arrived by now
        QCOMPARE(server.bytesRead(), readBefore);
        QCOMPARE(server.handshakesStarted(), 3);
    }

    void streamedUploadStopsItsBodyAtAnEarlyAnswer() {
        // A peer that refuses right after the head and then keeps reading: only the answer stops the body.
        QSslServer server;
        server.setSslConfiguration(serverConfiguration(TestIdentities::a()));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        qint64 discarded = 0;
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
            auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
            auto head = std::make_shared<QByteArray>();
            const auto read = [socket, head, &discarded] {
                const QByteArray data = socket->readAll();
                if (head->contains("\r\n\r\n")) {
                    discarded += data.size();
                    return;
                }
                *head += data;
                if (head->contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 409 Conflict\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 13\r\nConnection: close\r\n\r\n{\"error\":\"x\"}");
            };
            connect(socket, &QSslSocket::readyRead, socket, read);
            read();
        });
        VirtualClock clock;
        PinnedHttpsClient client(TestIdentities::a().fingerprint, clock);
        EndlessBody body;
        QVERIFY(body.open(QIODevice::ReadOnly));
        const qint64 announced = qint64(4) * 1024 * 1024 * 1024;
        QNetworkReply* reply = client.post(
            QUrl(QStringLiteral("https://127.0.0.1:%1/transfer/send/x").arg(server.serverPort())), &body, announced);
        QSignalSpy head(reply, &QNetworkReply::metaDataChanged);
        QVERIFY(finishes(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(head.size(), 1);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 409);
        QCOMPARE(reply->readAll(), QByteArray("{\"error\":\"x\"}"));
        const qint64 servedAtAnswer = body.served;
        QTest::qWait(100);
        QCOMPARE(body.served, servedAtAnswer);
        QVERIFY2(servedAtAnswer < announced / 16, qPrintable(QString::number(servedAtAnswer)));
    }

    void closeAbortsWhatIsRunning() {
        const TestIdentities::Identity& a = TestIdentities::a();
        LoopbackHttpsServer server(serverConfiguration(a));
        VirtualClock clock;
        PinnedHttpsClient client(a.fingerprint, clock);
        QNetworkReply* reply = client.get(server.url("/silent"));
        QTRY_COMPARE(server.requestHeads().size(), 1);
        client.close();
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(PinnedHttpsClient::failureOf(reply), PinnedHttpsClient::Failure::None);
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
