/*
 * Drives a running transfer server over loopback with TestHttpsClient and checks both what the
 * peer reads back and what the server keeps: requests, sessions, counts and signals. The usual
 * path is a signed body posted to /transfer/request, a decision on the resulting request object,
 * registerAcceptedTransfer to open a session, then an upload or a poll for the decision. Every
 * test function builds its own fixture, so only the cached sender keys outlive a test. Deadlines
 * are reached by advancing the fixture's clock, so a test must first wait until the server has
 * seen the bytes or connections that a deadline applies to.
 */
#include "ServerFixture.h"
#include "TestIdentities.h"
#include "protocol/LocalTransferAuth.h"
#include "receive/ServerLimits.h"

#include <QSignalSpy>

#include <QtTest>
#include <map>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// The five bytes of "hello" are what the totalSize() check expects, and the honest upload in
// hostilePeers sends the same name and content, so change them together.
const QList<ServerFixture::FileSpec> kOneFile{{"a.txt", "hello", true}};

Json parseBody(const TestHttpsClient::Response& response) { return Json::parse(response.body.toStdString()); }

// Folds status and error name into one string, such as "401 replayed_auth_proof", so a single
// QCOMPARE checks both and prints both on failure. A missing response becomes a readable text
// instead of a dereferenced empty optional. The body has to be a JSON object, so the plain-text
// "Route not found" answer is compared directly elsewhere.
QByteArray errorOf(const std::optional<TestHttpsClient::Response>& response) {
    if (!response)
        return "<no response>";
    const Json body = parseBody(*response);
    return QByteArray::number(response->status) + ' ' + QByteArray::fromStdString(body.value("error", std::string()));
}

// Builds an otherwise good request and assigns the chosen member last, so a test value for "files"
// or "senderName" replaces the default instead of being overwritten by it.
Json requestWith(const char* member, Json value) {
    Json request = Json::object();
    request["files"] = ServerFixture::manifest(kOneFile);
    request["senderName"] = "B";
    request[member] = std::move(value);
    return request;
}

// Further sender keys, made once per run (key generation is slow).
const TestIdentities::Identity& senderKey(int index) {
    // std::map keeps references to its elements valid when others are inserted, so a caller may
    // hold one returned identity while further keys are made.
    static std::map<int, TestIdentities::Identity> made;
    auto it = made.find(index);
    if (it == made.end())
        it = made.emplace(index, TestIdentities::generate()).first;
    return it->second;
}

// Gives clients distinct source addresses within the loopback range, so one machine can play
// several peers; address(5) is 127.0.0.5.
QString address(int host) { return QStringLiteral("127.0.0.%1").arg(host); }

// One value per scenario in hostilePeers. A new scenario needs a value here, a row in
// hostilePeers_data and a case in the switch; without the case it would run just the closing check
// with the honest sender.
enum class Attack { SlowBodies, OneKeyManyAddresses, TrickledUpload, RenewedByRefusals, OverdueSession, AddressFlood };

} // namespace

// Lets QTest carry the enum through addColumn and QFETCH. The macro has to stand at global scope,
// which is why it sits outside the unnamed namespace.
Q_DECLARE_METATYPE(Attack)

class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one request from admission to delivery. A poll while it is undecided leaves it in
    // place, whereas the first poll after the decision hands the decision over and removes the
    // entry, so the next one gets 404.
    void admissionPollAndDecisionDeliveredOnce() {
        ServerFixture fixture;
        QList<IncomingRequestPtr> seen;
        QObject context;
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { seen.append(r); });
        TestHttpsClient client(fixture.port());
        const auto admitted = client.request("POST", "/transfer/request", fixture.signedBody(kOneFile));
        QVERIFY(admitted);
        QCOMPARE(admitted->status, 200);
        QCOMPARE(admitted->header("Content-Type"), QByteArray("application/json"));
        const Json answer = parseBody(*admitted);
        QCOMPARE(answer["pending"], Json(true));
        const QString transferId = QString::fromStdString(answer["transferId"].get<std::string>());
        // The pattern is a lowercase version 4 UUID without braces: the third group starts with 4
        // and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(transferId)
                    .hasMatch());

        // Checked without waiting: the listener must already have run by the time the client has
        // its answer.
        QCOMPARE(seen.size(), 1);
        const IncomingRequestPtr request = seen.first();
        QCOMPARE(request->transferId, transferId);
        QCOMPARE(request->senderName, QString("Sender B"));
        QCOMPARE(request->senderColor, 2);
        QCOMPARE(request->senderAddress, QString("127.0.0.1"));
        QCOMPARE(request->senderFingerprint, TestIdentities::b().fingerprint);
        QCOMPARE(request->totalSize(), 5);

        const QByteArray poll = "/transfer/result/" + transferId.toLatin1();
        QCOMPARE(client.request("GET", poll)->body, QByteArray("{\"status\":\"pending\"}"));

        // A second listener gets the undecided request replayed, exactly once.
        QList<IncomingRequestPtr> late;
        // The count is compared straight after this call with no turn of the event loop between,
        // so the replay has to happen inside the subscribe call itself.
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { late.append(r); });
        QCOMPARE(late.size(), 1);

        // Decide first, then register: accept() settles the request, and registering the accepted
        // request is the step that opens its upload session.
        request->accept();
        QVERIFY(fixture.server->registerAcceptedTransfer(request));
        QCOMPARE(client.request("GET", poll)->body, QByteArray("{\"status\":\"accepted\"}"));
        const auto again = client.request("GET", poll);
        QCOMPARE(again->status, 404);
        QCOMPARE(again->body, QByteArray("{\"error\":\"Unknown or expired transfer\"}"));
    }

    // Bodies turned away before any request is created. Text that is not acceptable JSON gives
    // invalid_request_json, valid JSON that is not an object gives invalid_request_shape, and an
    // object without a usable proof gives 401.
    void admissionRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("array") << QByteArray("[1,2]") << QByteArray("400 invalid_request_shape");
        QTest::newRow("malformed") << QByteArray("{\"files\":") << QByteArray("400 invalid_request_json");
        // C0 AF is an overlong encoding of "/", which UTF-8 forbids, so the body is refused as bad
        // JSON although its quotes and braces balance.
        QTest::newRow("not utf-8") << QByteArray("{\"senderName\":\"\xC0\xAF\"}")
                                   << QByteArray("400 invalid_request_json");
        // The brackets balance, so depth alone is the reason for refusal. At 200000 bytes the body
        // also stays under the size cap, or the answer would be 413 instead of 400.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']')
                                      << QByteArray("400 invalid_request_json");
        QTest::newRow("no proof") << QByteArray("{\"files\":[]}") << QByteArray("401 unsupported_auth_version");
        QTest::newRow("proof not object")
            << QByteArray("{\"auth\":\"x\"}") << QByteArray("401 unsupported_auth_version");
    }

    void admissionRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", body)), expected);
        QCOMPARE(fixture.server->pendingRequestCount(), 0);
    }

    // These requests carry a proof that verifies, so they get past the 401 checks and fail on one
    // member. The value column holds raw JSON text: "\"2\"" is a string and 1.5 a number, and
    // neither passes as a colour.
    void signedButMisshapenRequests_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("color string") << QByteArray("senderColor") << QByteArray("\"2\"")
                                      << QByteArray("400 invalid_request_shape");
        QTest::newRow("color fraction") << QByteArray("senderColor") << QByteArray("1.5")
                                        << QByteArray("400 invalid_request_shape");
        QTest::newRow("name number") << QByteArray("senderName") << QByteArray("5")
                                     << QByteArray("400 invalid_request_shape");
        QTest::newRow("kind object") << QByteArray("transferKind") << QByteArray("{}")
                                     << QByteArray("400 invalid_request_shape");
        QTest::newRow("folder list") << QByteArray("folderName") << QByteArray("[]")
                                     << QByteArray("400 invalid_request_shape");
        QTest::newRow("bad manifest") << QByteArray("files") << QByteArray("[{\"name\":\"a:b\",\"size\":1}]")
                                      << QByteArray("400 invalid_file_name");
    }

    void signedButMisshapenRequests() {
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        // The member is replaced before the body is signed, so the refusal comes from the member's
        // shape and not from a proof that no longer matches.
        const QByteArray body = fixture.signedBody(requestWith(member.constData(), Json::parse(value.toStdString())));
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", body)), expected);
        // The proof verified, so its nonce is spent: the same body again is a replay.
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", body)), QByteArray("401 replayed_auth_proof"));
        QCOMPARE(fixture.server->pendingRequestCount(), 0);
    }

    // Values that are repaired instead of refused. Colour is clamped to 0 to 3, a null name
    // becomes "Unknown", a null colour becomes 0, and a name is stripped of control characters,
    // trimmed and cut to 50 UTF-16 units.
    void senderNameAndColourAreCleaned_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<int>("expectedColour");
        QTest::newRow("clamped high") << QByteArray("\"B\"") << QByteArray("7") << "B" << 3;
        QTest::newRow("clamped low") << QByteArray("\"B\"") << QByteArray("-2") << "B" << 0;
        // This is the largest unsigned 64-bit value. Read as a signed number it would turn into -1
        // and clamp to 0, so the expected 3 shows that it is treated as too high.
        QTest::newRow("huge") << QByteArray("\"B\"") << QByteArray("18446744073709551615") << "B" << 3;
        QTest::newRow("null") << QByteArray("null") << QByteArray("null") << "Unknown" << 0;
        // Nothing is left once the control characters, the delete character and the spaces are
        // gone, so the name falls back to "Unknown" just as null does.
        QTest::newRow("spaces and controls")
            << QByteArray("\"  \\u0007\\t \\u007f \"") << QByteArray("1") << "Unknown" << 1;
        // The newline is dropped without a space taking its place, and the outer spaces are
        // trimmed, so " A\nB " ends up as "AB".
        QTest::newRow("inner control removed") << QByteArray("\" A\\nB \"") << QByteArray("1") << "AB" << 1;
        QTest::newRow("80 letters") << QByteArray("\"" + QByteArray(80, 'x') + "\"") << QByteArray("0")
                                    << QString(50, 'x') << 0;
        // 49 letters then an emoji: the pair would straddle the cut, so it goes whole.
        QTest::newRow("surrogate at cut") << QByteArray("\"" + QByteArray(49, 'x') + "\xF0\x9F\x98\x80yy\"")
                                          << QByteArray("0") << QString(49, 'x') << 0;
    }

    void senderNameAndColourAreCleaned() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, colour);
        QFETCH(QString, expectedName);
        QFETCH(int, expectedColour);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        Json request = requestWith("senderName", Json::parse(name.toStdString()));
        request["senderColor"] = Json::parse(colour.toStdString());
        const auto response = client.request("POST", "/transfer/request", fixture.signedBody(request));
        QCOMPARE(response->status, 200);
        // Looks the request up on the server by the id from the answer, so the checks below see
        // the cleaned values that are stored and shown to the receiver.
        const IncomingRequestPtr admitted = fixture.server->pendingRequest(
            QString::fromStdString(parseBody(*response)["transferId"].get<std::string>()));
        QCOMPARE(admitted->senderName, expectedName);
        QCOMPARE(admitted->senderColor, expectedColour);
    }

    void bodyLimits() {
        ServerFixture fixture;
        // Announced too large: refused before a byte of the body is sent.
        TestHttpsClient announced(fixture.port());
        QVERIFY(announced.connectToServer());
        // Announces 300000 bytes and sends none of them, so a 413 can only come from the announced
        // length.
        announced.sendHead("POST", "/transfer/request", 300000);
        QCOMPARE(errorOf(announced.readResponse()), QByteArray("413 request_body_too_large"));

        // Chunked with no length: refused once the bytes pass the cap.
        TestHttpsClient chunked(fixture.port());
        QVERIFY(chunked.connectToServer());
        chunked.sendHead("POST", "/transfer/request", -1, {{"Transfer-Encoding", "chunked"}});
        // Each chunk is 65536 bytes, written as 10000 in hex. Five of them make 327680 bytes, more
        // than the 300000 already refused above, and no closing zero chunk is sent, so the server
        // has to answer in the middle of the body.
        const QByteArray piece(65536, ' ');
        for (int i = 0; i < 5; ++i)
            chunked.sendRaw(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        QCOMPARE(errorOf(chunked.readResponse()), QByteArray("413 request_body_too_large"));
        // The rest of an unbounded body is not read: the connection ends after a short grace period.
        fixture.clock.advance(ServerLimits::kLingerTime);
        QVERIFY(chunked.waitForDisconnected());
    }

    // A server can run with its certificate loaded but no fingerprint. It then listens as usual
    // and answers 503 to a correctly signed request instead of admitting it.
    void missingFingerprintRefusesEveryRequest() {
        ServerFixture fixture;
        // The entry must go before the second certificate service is initialised, since that
        // service loads from this same store.
        fixture.secrets.remove(TlsCertService::kFingerprintEntry);
        TlsCertService withoutFingerprint(fixture.secrets, fixture.clock);
        bool ready = false;
        withoutFingerprint.init([&](Result<void>) { ready = true; });
        // The result is ignored because just the end of loading matters here. QTRY_VERIFY keeps
        // the event loop turning in case the callback comes later.
        QTRY_VERIFY(ready);
        QVERIFY(withoutFingerprint.fingerprint().isEmpty());
        // Port 0 lets the system choose a free port, so this server can run beside the fixture's
        // own; the client asks serverPort() for it after start().
        WinLocalServerService server(fixture.clock, withoutFingerprint, *fixture.saveDirectory, *fixture.capacity,
                                     {QHostAddress::LocalHost, 0});
        server.start();
        QVERIFY(server.isRunning());
        TestHttpsClient client(server.serverPort());
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", fixture.signedBody(kOneFile))),
                 QByteArray("503 receiver_identity_unavailable"));
    }

    void pendingLimit() {
        ServerFixture fixture;
        // Eight senders, each with its own key and address, hold all the slots between them.
        std::vector<std::unique_ptr<TestHttpsClient>> clients;
        QList<IncomingRequestPtr> held;
        for (int i = 0; i < ServerLimits::kMaxPendingRequests; ++i) {
            // The number picks both the key and the address, so a sender's requests use up one
            // key's share and one address's share together. A new client is made at the first
            // request of each share and reused for the rest.
            const int who = i / ServerLimits::kMaxPendingPerSender;
            if (i % ServerLimits::kMaxPendingPerSender == 0)
                clients.push_back(std::make_unique<TestHttpsClient>(fixture.port(), address(10 + who)));
            held.append(fixture.admit(*clients.back(), kOneFile, &senderKey(who)));
            QVERIFY(held.last());
        }
        // Refused before the body is even looked at.
        TestHttpsClient client(fixture.port());
        // A body that is not JSON would otherwise be a 400, so the 429 shows that the limit is
        // checked first.
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", "not json")),
                 QByteArray("429 too_many_pending_transfers"));
        // A decided request still counts until its decision is fetched.
        held.first()->decline();
        QCOMPARE(errorOf(client.request("POST", "/transfer/request", fixture.signedBody(kOneFile))),
                 QByteArray("429 too_many_pending_transfers"));
        // The poll goes through the client that made the request, because a poll from another
        // address is refused with 403. Fetching the decision frees the slot, and the admission
        // below then succeeds.
        const auto poll = clients.front()->request("GET", "/transfer/result/" + held.first()->transferId.toLatin1());
        QCOMPARE(poll->body, QByteArray("{\"status\":\"declined\"}"));
        QVERIFY(fixture.admit(client, kOneFile));
    }

    void hostilePeers_data() {
        QTest::addColumn<Attack>("attack");
        QTest::newRow("slow request bodies") << Attack::SlowBodies;
        QTest::newRow("one key from many addresses") << Attack::OneKeyManyAddresses;
        QTest::newRow("trickled upload") << Attack::TrickledUpload;
        QTest::newRow("session renewed by refused uploads") << Attack::RenewedByRefusals;
        QTest::newRow("session past its deadline") << Attack::OverdueSession;
        QTest::newRow("connection flood from one address") << Attack::AddressFlood;
    }

    // An attacker (its own key, address 127.0.0.5) does its worst; an honest sender still gets through.
    void hostilePeers() {
        QFETCH(Attack, attack);
        ServerFixture fixture;
        // A key other than the one the fixture signs with by default, so limits used up by this
        // peer are not charged to the honest sender at the end.
        const TestIdentities::Identity& mallory = senderKey(0);
        // Owns the clients for the whole test. The unique_ptr keeps the references returned by
        // join valid while the vector grows, and connections that the server has not closed stay
        // open while the honest sender takes its turn.
        std::vector<std::unique_ptr<TestHttpsClient>> crowd;
        auto join = [&](const QString& from) -> TestHttpsClient& {
            crowd.push_back(std::make_unique<TestHttpsClient>(fixture.port(), from));
            return *crowd.back();
        };
        // The 8 MiB size matters for the announced length and for the session deadline worked out
        // below; the cases send just part of the content.
        const QList<ServerFixture::FileSpec> bigFile{{"big.bin", QByteArray(8 * 1024 * 1024, 'b'), false}};
        // Sends the head with the full length and no body, leaving each case to decide how fast
        // the bytes follow.
        auto startUpload = [&](TestHttpsClient& client, const IncomingRequestPtr& request) {
            QVERIFY(client.connectToServer());
            client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/big.bin",
                            bigFile.first().content.size());
        };

        switch (attack) {
        case Attack::SlowBodies: {
            // Bodies still arriving hold pending slots, up to the sender's share; the rest are turned away.
            for (int i = 0; i < ServerLimits::kMaxPendingPerSender; ++i) {
                TestHttpsClient& slow = join(address(5));
                QVERIFY(slow.connectToServer());
                slow.sendHead("POST", "/transfer/request", 1000);
                // One byte out of the 1000 announced keeps the body unfinished, so the connection
                // goes on holding its slot.
                slow.sendRaw("{");
                // Waiting for each slot to be counted before opening the next connection makes
                // sure that the extra one below is the one over the limit.
                QTRY_COMPARE(fixture.server->registry().pendingHeld(), i + 1);
            }
            TestHttpsClient& over = join(address(5));
            QVERIFY(over.connectToServer());
            // No body follows this head, so the refusal is made on the head alone.
            over.sendHead("POST", "/transfer/request", 1000);
            QCOMPARE(errorOf(over.readResponse()), QByteArray("429 too_many_pending_transfers"));
            // A body that takes too long is dropped and its slot freed.
            fixture.clock.advance(ServerLimits::kRequestBodyDeadline);
            QVERIFY(crowd.front()->waitForDisconnected());
            // One client was seen to disconnect; a count of zero shows that the slots of all the
            // slow bodies were given back.
            QTRY_COMPARE(fixture.server->registry().pendingHeld(), 0);
            break;
        }
        case Attack::OneKeyManyAddresses: {
            TestHttpsClient& first = join(address(5));
            QList<IncomingRequestPtr> admitted;
            for (int i = 0; i < ServerLimits::kMaxPendingPerSender; ++i)
                admitted.append(fixture.admit(first, kOneFile, &mallory));
            // admit() may yield a null request, so this is checked before the requests are used
            // below.
            QVERIFY(!admitted.contains(nullptr));
            // The same key from another address has no slot left.
            QCOMPARE(
                errorOf(join(address(6)).request("POST", "/transfer/request", fixture.signedBody(kOneFile, &mallory))),
                QByteArray("429 too_many_pending_transfers"));
            // Accepted at once (as for a trusted device): only a share of the sessions opens.
            for (const IncomingRequestPtr& request : admitted)
                request->accept();
            // The first kMaxSessionsPerSender registrations return true and the later ones false.
            // The check after the loop needs the pending share to be larger than the session
            // share, or the last request would keep its session.
            for (int i = 0; i < ServerLimits::kMaxPendingPerSender; ++i)
                QCOMPARE(fixture.server->registerAcceptedTransfer(admitted[i]),
                         i < ServerLimits::kMaxSessionsPerSender);
            // A registration refused for lack of a session overturns the earlier accept(), so the
            // sender will be told "declined" and not start an upload that has no session.
            QCOMPARE(admitted.last()->decision(), WinIncomingTransferRequest::Decision::Declined);
            break;
        }
        case Attack::TrickledUpload: {
            const IncomingRequestPtr request = fixture.openSession(join(address(5)), bigFile, &mallory);
            TestHttpsClient& uploader = join(address(5));
            startUpload(uploader, request);
            uploader.sendRaw(QByteArray(1000, 'b'));
            // The bytes have to be counted before the clock moves, so that the rate is judged on
            // 1000 received bytes and not on an upload still on its way.
            QTRY_COMPARE(fixture.server->session(request->transferId)->bytesReceived, 1000);
            // Well under the idle limits, but far below the minimum rate: a broken body.
            fixture.clock.advance(ServerLimits::kUploadRateWindow);
            QVERIFY(uploader.waitForDisconnected());
            QVERIFY(!fixture.server->session(request->transferId));
            // The partly written file must be gone as well: ending the session leaves nothing in
            // the save folder.
            QCOMPARE(fixture.saveFolderEntries(), QStringList());
            break;
        }
        case Attack::RenewedByRefusals: {
            TestHttpsClient& client = join(address(5));
            const IncomingRequestPtr request = fixture.openSession(client, kOneFile, &mallory);
            // Stops 10 s short of the idle limit, so the session is still open when the refused
            // upload arrives.
            fixture.clock.advance(ServerLimits::kSessionIdleLifetime - 10s);
            // A fresh connection: the first one went idle long ago.
            QCOMPARE(errorOf(fixture.upload(join(address(5)), request->transferId, "other.txt", "x")),
                     QByteArray("400 file_not_in_approved_manifest"));
            // The session is now idle for its lifetime plus 1 s. Had the refused upload renewed
            // it, it would have been idle for just 11 s and would still be there.
            fixture.clock.advance(11s);
            join(address(5)).request("GET", "/transfer/result/x"); // any handler prunes
            QVERIFY(!fixture.server->session(request->transferId));
            break;
        }
        case Attack::OverdueSession: {
            // Fast enough for the rate rule, but the session's overall deadline still ends it.
            const IncomingRequestPtr request = fixture.openSession(join(address(5)), bigFile, &mallory);
            // Worked out in milliseconds: the base time plus the size divided by the rate in bytes
            // per second, times 1000. The integer division comes first, so a part of a second is
            // dropped.
            const qint64 deadline =
                ServerLimits::kSessionBaseDeadline.count() +
                bigFile.first().content.size() / ServerLimits::kSessionDeadlineBytesPerSecond * 1000;
            TestHttpsClient& uploader = join(address(5));
            startUpload(uploader, request);
            qint64 elapsed = 0;
            qint64 sent = 0;
            // The second condition bounds the loop: if the server never closed the connection, it
            // would stop about one window after the deadline and the checks below would fail
            // instead of the test hanging.
            while (uploader.isConnected() && elapsed <= deadline + ServerLimits::kUploadRateWindow.count()) {
                // Sends exactly the minimum for one window before the clock moves by one window,
                // so the rate rule stays satisfied and cannot be what ends the session.
                uploader.sendRaw(QByteArray(ServerLimits::kMinUploadBytesPerWindow, 'b'));
                sent += ServerLimits::kMinUploadBytesPerWindow;
                QTRY_COMPARE(fixture.server->session(request->transferId)->bytesReceived, sent);
                fixture.clock.advance(ServerLimits::kUploadRateWindow);
                elapsed += ServerLimits::kUploadRateWindow.count();
                // Gives a close time to reach the client. Without it the loop could go round once
                // more and look up bytesReceived on a session that no longer exists.
                QTest::qWait(20);
            }
            QVERIFY(uploader.waitForDisconnected());
            // Shows that the upload was not cut off early; together with the loop's bound this
            // places the end within about one window after the deadline.
            QVERIFY(elapsed > deadline);
            QVERIFY(!fixture.server->session(request->transferId));
            QCOMPARE(fixture.saveFolderEntries(), QStringList());
            break;
        }
        case Attack::AddressFlood: {
            for (int i = 0; i < ServerLimits::kMaxConnectionsPerAddress; ++i)
                QVERIFY(join(address(5)).connectPlain());
            // The connections must all be counted by the server before one more is opened, or the
            // extra one might still fit under the limit.
            QTRY_COMPARE(fixture.server->connectionCount(), ServerLimits::kMaxConnectionsPerAddress);
            TestHttpsClient& oneTooMany = join(address(5));
            oneTooMany.connectPlain(); // may see the connection closed before it is reported open
            QVERIFY(oneTooMany.waitForDisconnected());
            break;
        }
        }

        TestHttpsClient honest(fixture.port(), address(1));
        const IncomingRequestPtr request = fixture.openSession(honest, kOneFile);
        QVERIFY(request);
        QCOMPARE(fixture.upload(honest, request->transferId, "a.txt", "hello")->status, 200);
    }

    // A transfer belongs to the address that requested it. The first half tries this on a decision
    // still waiting to be fetched, the second on an open session.
    void pollAndCancelFromAnotherAddress() {
        ServerFixture fixture;
        TestHttpsClient owner(fixture.port());
        TestHttpsClient stranger(fixture.port(), "127.0.0.2");
        const IncomingRequestPtr request = fixture.admit(owner, kOneFile);
        const QByteArray id = request->transferId.toLatin1();
        request->accept();
        QCOMPARE(errorOf(stranger.request("GET", "/transfer/result/" + id)),
                 QByteArray("403 transfer_sender_mismatch"));
        QCOMPARE(errorOf(stranger.request("POST", "/transfer/cancel/" + id)),
                 QByteArray("403 transfer_sender_mismatch"));
        // Neither consumed nor changed the decision.
        QCOMPARE(owner.request("GET", "/transfer/result/" + id)->body, QByteArray("{\"status\":\"accepted\"}"));

        const IncomingRequestPtr second = fixture.openSession(owner, kOneFile);
        // The owner fetches the decision first, which removes the request entry, so the stranger's
        // cancel below is checked against the session alone.
        owner.request("GET", "/transfer/result/" + second->transferId.toLatin1());
        QCOMPARE(errorOf(stranger.request("POST", "/transfer/cancel/" + second->transferId.toLatin1())),
                 QByteArray("403 transfer_sender_mismatch"));
        QVERIFY(fixture.server->session(second->transferId));
    }

    // Cancelling takes three forms: an unknown id is answered as a success, an undecided request
    // is declined and forgotten, and an open session is ended while its decision stays available
    // to poll.
    void cancel() {
        ServerFixture fixture;
        QSignalSpy remote(fixture.server.get(), &WinLocalServerService::remoteCancel);
        QSignalSpy cancelled(fixture.server.get(), &WinLocalServerService::transferCancelled);
        TestHttpsClient client(fixture.port());
        const auto unknown = client.request("POST", "/transfer/cancel/nope");
        QCOMPARE(unknown->status, 200);
        QCOMPARE(unknown->body, QByteArray("{\"cancelled\":true}"));

        const IncomingRequestPtr undecided = fixture.admit(client, kOneFile);
        QCOMPARE(client.request("POST", "/transfer/cancel/" + undecided->transferId.toLatin1())->status, 200);
        QCOMPARE(remote.size(), 1);
        QCOMPARE(remote.first().first().toString(), undecided->transferId);
        QCOMPARE(undecided->decision(), WinIncomingTransferRequest::Decision::Declined);
        // The declined request is removed at once, so the sender gets 404 here and not a
        // "declined" status.
        QCOMPARE(client.request("GET", "/transfer/result/" + undecided->transferId.toLatin1())->status, 404);

        // A decided request is left alone; its session is cancelled and rolled back.
        const IncomingRequestPtr open = fixture.openSession(client, kOneFile);
        QCOMPARE(client.request("POST", "/transfer/cancel/" + open->transferId.toLatin1())->status, 200);
        // Still 1 from the earlier request: cancelling a session is announced through
        // transferCancelled and not through remoteCancel.
        QCOMPARE(remote.size(), 1);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(cancelled.first().first().value<TransferCancelledEvent>().reason, QString("sender_cancel"));
        QVERIFY(!fixture.server->session(open->transferId));
        QCOMPARE(client.request("GET", "/transfer/result/" + open->transferId.toLatin1())->body,
                 QByteArray("{\"status\":\"accepted\"}"));
    }

    // Checks both sides of two time limits: a pending request still answers at 180 s and is gone
    // at 181.001 s, and an idle session is there at 600 s and gone at 601 s.
    void expiry() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr old = fixture.admit(client, kOneFile);
        fixture.clock.advance(180s);
        // This poll does not extend the request's life: it is gone about a second later.
        QCOMPARE(client.request("GET", "/transfer/result/" + old->transferId.toLatin1())->status, 200);
        fixture.clock.advance(1001ms);
        QCOMPARE(client.request("GET", "/transfer/result/" + old->transferId.toLatin1())->status, 404);

        TestHttpsClient fresh(fixture.port());
        const IncomingRequestPtr idle = fixture.openSession(fresh, kOneFile);
        fixture.clock.advance(600s);
        // Prunes by a direct call because the client's connection would not outlast 600 s of
        // idling. A null request opens nothing but still triggers the clean-up.
        fixture.server->registerAcceptedTransfer(nullptr); // any handler prunes
        QVERIFY(fixture.server->session(idle->transferId));
        fixture.clock.advance(1s);
        fixture.server->registerAcceptedTransfer(nullptr);
        QVERIFY(!fixture.server->session(idle->transferId));
    }

    void sessionLimitDeclinesTheNinth() {
        ServerFixture fixture;
        // Four senders with two sessions each hold them all.
        std::vector<std::unique_ptr<TestHttpsClient>> clients;
        for (int i = 0; i < ServerLimits::kMaxSessions; ++i) {
            const int who = i / ServerLimits::kMaxSessionsPerSender;
            if (i % ServerLimits::kMaxSessionsPerSender == 0)
                clients.push_back(std::make_unique<TestHttpsClient>(fixture.port(), address(10 + who)));
            QVERIFY(fixture.openSession(*clients.back(), kOneFile, &senderKey(who)));
        }
        TestHttpsClient client(fixture.port());
        // Admission still works with all sessions taken; the limit applies at registration, which
        // returns false and turns the acceptance into a decline that the sender can fetch.
        const IncomingRequestPtr ninth = fixture.admit(client, kOneFile);
        ninth->accept();
        QVERIFY(!fixture.server->registerAcceptedTransfer(ninth));
        QCOMPARE(client.request("GET", "/transfer/result/" + ninth->transferId.toLatin1())->body,
                 QByteArray("{\"status\":\"declined\"}"));
        // Registering twice is fine; an undecided request opens nothing.
        const IncomingRequestPtr undecided = fixture.admit(client, kOneFile);
        QVERIFY(!fixture.server->registerAcceptedTransfer(undecided));
    }

    void stopForgetsEverything() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request = fixture.admit(client, kOneFile);
        const QByteArray body = fixture.signedBody(kOneFile);
        fixture.server->stop();
        QVERIFY(!fixture.server->isRunning());
        // Recovery restarts a server that is meant to be running, and stop() has withdrawn that
        // wish.
        fixture.server->recoverAvailability(); // not wanted: stays stopped
        QVERIFY(!fixture.server->isRunning());
        fixture.server->start();
        // A second start() on a running server must do no harm; the requests below show that it
        // still serves.
        fixture.server->start();
        // The port is read again after the restart, and the client is new because the old one was
        // connected before the stop.
        TestHttpsClient again(fixture.port());
        QCOMPARE(again.request("GET", "/transfer/result/" + request->transferId.toLatin1())->status, 404);
        QCOMPARE(again.request("POST", "/transfer/request", body)->status, 200); // the replay memory is gone too
    }

    // A failed start says why and leaves the server wanted; each retry says it again until one succeeds,
    // which clears the reason. Running changes are signalled once each way.
    void portTakenLeavesTheServerWantedButStopped() {
        ServerFixture fixture;
        // Uses the address and port on which the fixture's server is already listening, so the
        // failure comes from binding and not from the identity.
        WinLocalServerService clash(fixture.clock, *fixture.identity, *fixture.saveDirectory, *fixture.capacity,
                                    {QHostAddress::LocalHost, fixture.port()});
        QSignalSpy running(&clash, &WinLocalServerService::runningChanged);
        QSignalSpy failed(&clash, &WinLocalServerService::startFailed);
        clash.start();
        QVERIFY(clash.isWanted());
        QVERIFY(!clash.isRunning());
        QCOMPARE(failed.count(), 1);
        QVERIFY(clash.startFailure().has_value());
        QCOMPARE(int(clash.startFailure()->kind), int(ServerStartFailure::Kind::PortInUse));
        QCOMPARE(clash.startFailure()->port, fixture.port());
        clash.recoverAvailability();
        QCOMPARE(failed.count(), 2);
        QVERIFY(running.isEmpty());

        // Frees the port, so the same recovery call that failed a moment ago can now succeed.
        fixture.server->stop();
        clash.recoverAvailability();
        QVERIFY(clash.isRunning());
        QVERIFY(!clash.startFailure().has_value());
        // Recovering or starting a server that already runs must signal nothing, which is why two
        // running changes, one true and one false, are all that the spy holds at the end.
        clash.recoverAvailability();
        clash.start();
        clash.stop();
        QVERIFY(!clash.startFailure().has_value());
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        QCOMPARE(failed.count(), 2);
    }

    // The fixture lends just its save directory and capacity here; clock, store and identity are
    // separate, so its loaded certificate cannot slip in.
    void noIdentityIsAReasonOfItsOwn() {
        VirtualClock clock;
        InMemoryEncryptedStore secrets;
        TlsCertService identity(secrets, clock); // never loaded: nothing to serve with
        ServerFixture fixture;
        WinLocalServerService server(clock, identity, *fixture.saveDirectory, *fixture.capacity,
                                     {QHostAddress::LocalHost, 0});
        server.start();
        QVERIFY(!server.isRunning());
        QVERIFY(server.startFailure().has_value());
        QCOMPARE(int(server.startFailure()->kind), int(ServerStartFailure::Kind::NoIdentity));
    }

    // Near misses of real routes: the wrong method for a known path, one segment too many, and an
    // upload without a file name. A wrong method gets the same 404 as an unknown path.
    void unknownRoutes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("root") << QByteArray("GET") << QByteArray("/");
        QTest::newRow("get request") << QByteArray("GET") << QByteArray("/transfer/request");
        QTest::newRow("post result") << QByteArray("POST") << QByteArray("/transfer/result/x");
        QTest::newRow("two segments") << QByteArray("GET") << QByteArray("/transfer/result/x/y");
        QTest::newRow("send without name") << QByteArray("POST") << QByteArray("/transfer/send/x");
    }

    void unknownRoutes() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const auto response = client.request(method, path);
        QCOMPARE(response->status, 404);
        QCOMPARE(response->body, QByteArray("Route not found"));
        // The connection stays usable.
        QCOMPARE(client.request("GET", "/transfer/result/x")->status, 404);
    }

    // The address must be kept in the plain form "::1". The poll at the end checks that the owner
    // comparison accepts the same peer again.
    void ipv6PeerAddressIsKept() {
        ServerFixture fixture(true, QHostAddress(QHostAddress::LocalHostIPv6));
        TestHttpsClient client(fixture.port(), QStringLiteral("::1"));
        const IncomingRequestPtr request = fixture.admit(client, kOneFile);
        QVERIFY(request);
        QCOMPARE(request->senderAddress, QString("::1"));
        QCOMPARE(client.request("GET", "/transfer/result/" + request->transferId.toLatin1())->status, 200);
    }

    void hostileConnections() {
        ServerFixture fixture;
        // An oversized head: 431, and the connection is closed.
        TestHttpsClient big(fixture.port());
        QVERIFY(big.connectToServer());
        big.sendRaw("GET / HTTP/1.1\r\nX-Big: " + QByteArray(20000, 'a') + "\r\n\r\n");
        QCOMPARE(big.readResponse()->status, 431);
        fixture.clock.advance(ServerLimits::kLingerTime);
        QVERIFY(big.waitForDisconnected());

        // A connection that never completes its head is closed after the head time-out,
        // without disturbing a well-behaved client.
        TestHttpsClient silent(fixture.port());
        QVERIFY(silent.connectPlain());
        TestHttpsClient slow(fixture.port());
        QVERIFY(slow.connectToServer());
        slow.sendRaw("GET /transfer/res");
        TestHttpsClient good(fixture.port());
        QVERIFY(good.connectToServer());
        // All three connections must be known to the server before the clock moves; one accepted
        // afterwards would count its time-out from the later time.
        QTRY_COMPARE(fixture.server->connectionCount(), 3);
        fixture.clock.advance(ServerLimits::kHeadTimeout);
        QVERIFY(silent.waitForDisconnected());
        QVERIFY(slow.waitForDisconnected());
        QCOMPARE(good.request("GET", "/transfer/result/x")->status, 404);

        // An idle kept-alive connection is closed after 200 s.
        fixture.clock.advance(ServerLimits::kKeepAliveIdle);
        QVERIFY(good.waitForDisconnected());
        QTRY_COMPARE(fixture.server->connectionCount(), 0);
    }
};

// Runs the tests with an event loop but no GUI, which the sockets and the QTRY macros need. The
// moc file is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
