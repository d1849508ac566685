#include "ServerFixture.h"
#include "TestIdentities.h"
#include "receive/ServerLimits.h"

#include <QtTest>

#include <map>

using namespace lumadrop;

namespace {

const QList<ServerFixture::FileSpec> kOneFile{{"a.txt", "hello", true}};

// Signed and valid, but answered 400 files_required: it holds no pending slot, only its nonce.
Json emptyManifest() {
    Json request = Json::object();
    request["files"] = Json::array();
    request["senderName"] = "M";
    return request;
}

QByteArray answerOf(const std::optional<TestHttpsClient::Response>& response) {
    if (!response)
        return "<no response>";
    const Json body = Json::parse(response->body.toStdString());
    return QByteArray::number(response->status) + ' ' + QByteArray::fromStdString(body.value("error", std::string()));
}

QString loopback(int host) { return QStringLiteral("127.0.0.%1").arg(host); }

// The server again, with other limits.
void restart(ServerFixture& fixture, WinLocalServerService::Options options) {
    fixture.server->stop();
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.port = 0;
    fixture.server = std::make_unique<WinLocalServerService>(fixture.clock, *fixture.identity, *fixture.saveDirectory,
                                                             *fixture.capacity, options);
    fixture.server->start();
    QVERIFY(fixture.server->isRunning());
}

// Identity B from 127.0.0.2: each request it makes must be admitted. Its requests are taken off the
// pending list at once, so that only the flood decides whether it gets through.
struct Honest {
    explicit Honest(ServerFixture& server) : fixture(server) {}

    ServerFixture& fixture;
    TestHttpsClient client{fixture.port(), loopback(2)};
    QList<QByteArray> bodies;
    int tried = 0;
    int admitted = 0;

    void send() {
        bodies.append(fixture.signedBody(kOneFile));
        ++tried;
        const auto response = client.request("POST", "/transfer/request", bodies.last());
        if (!response || response->status != 200) {
            qWarning() << "honest request refused:" << answerOf(response);
            return;
        }
        ++admitted;
        const Json answer = Json::parse(response->body.toStdString());
        fixture.server->registry().removePending(QString::fromStdString(answer["transferId"].get<std::string>()));
    }
};

} // namespace

class TestAdmissionFlood : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One address and one key send a thousand signed requests, as fast as the server answers.
    void floodFromOneAddressAndKey() {
        ServerFixture fixture;
        const TestIdentities::Identity mallory = TestIdentities::generate();
        TestHttpsClient flood(fixture.port(), loopback(5));
        Honest honest(fixture);
        const int requests = 1000;
        std::map<QByteArray, int> answers;
        for (int i = 0; i < requests; ++i) {
            answers[answerOf(
                flood.request("POST", "/transfer/request", fixture.signedBody(emptyManifest(), &mallory)))]++;
            if (i % 200 == 0)
                honest.send();
        }
        for (int i = 0; i < 3; ++i)
            honest.send();
        qInfo() << "flood answers:" << answers << "- honest admitted" << honest.admitted << "of" << honest.tried;

        QCOMPARE(honest.admitted, honest.tried);
        // Only the address's burst was verified; the rest were turned away before their bodies were read.
        const std::map<QByteArray, int> expected{
            {"400 files_required", ServerLimits::kRequestBurstPerAddress},
            {"429 too_many_pending_transfers", requests - ServerLimits::kRequestBurstPerAddress}};
        QCOMPARE(answers, expected);
        const LocalTransferReplayGuard& guard = fixture.server->replayGuard();
        QVERIFY(guard.heldByAddress(loopback(5)) <= LocalTransferReplayGuard::kMaxEntriesPerSender);
        QVERIFY(guard.size() <= LocalTransferReplayGuard::kMaxEntries);
        QCOMPARE(fixture.server->requestRate().trackedAddresses(), 2);
        // Still single-use.
        QCOMPARE(answerOf(honest.client.request("POST", "/transfer/request", honest.bodies.first())),
                 QByteArray("401 replayed_auth_proof"));
    }

    // Eight keys from eight addresses fill a smaller guard (64 entries, 8 per key and per address): the
    // room for others comes out of the flood, and the honest sender's proofs stay spent.
    void floodFromManyKeysAndAddresses() {
        ServerFixture fixture;
        WinLocalServerService::Options options;
        options.replayGuard = {64, 8};
        restart(fixture, options);
        const int senders = 8;
        std::vector<TestIdentities::Identity> keys;
        std::vector<std::unique_ptr<TestHttpsClient>> flood;
        for (int s = 0; s < senders; ++s) {
            keys.push_back(TestIdentities::generate());
            flood.push_back(std::make_unique<TestHttpsClient>(fixture.port(), loopback(10 + s)));
        }
        Honest honest(fixture);

        int verified = 0;
        const int rounds = 2 * ServerLimits::kRequestBurstPerAddress;
        for (int round = 0; round < rounds; ++round) {
            for (int s = 0; s < senders; ++s) {
                const TestIdentities::Identity& key = keys[std::size_t((round + s) % senders)];
                const QByteArray answer = answerOf(flood[std::size_t(s)]->request(
                    "POST", "/transfer/request", fixture.signedBody(emptyManifest(), &key)));
                verified += answer == "400 files_required" ? 1 : 0;
                const LocalTransferReplayGuard& guard = fixture.server->replayGuard();
                QVERIFY(guard.size() <= 64);
                QVERIFY(guard.heldByAddress(loopback(10 + s)) <= 8);
                QVERIFY(guard.heldByFingerprint(key.fingerprint) <= 8);
            }
            if (round % 8 == 4)
                honest.send();
        }
        honest.send();
        qInfo() << "verified flood requests:" << verified << "- honest admitted" << honest.admitted << "of"
                << honest.tried;

        QCOMPARE(verified, senders * ServerLimits::kRequestBurstPerAddress);
        QCOMPARE(fixture.server->replayGuardSize(), 64); // full, yet refusing nobody for want of room
        QCOMPARE(honest.admitted, honest.tried);
        for (const QByteArray& body : std::as_const(honest.bodies))
            QCOMPARE(answerOf(honest.client.request("POST", "/transfer/request", body)),
                     QByteArray("401 replayed_auth_proof"));
    }
};

QTEST_GUILESS_MAIN(TestAdmissionFlood)
#include "tst_admissionflood.moc"
