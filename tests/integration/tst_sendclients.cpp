/*
 * Exercises the sending side of Lumadrop over loopback connections and checks what the caller is
 * told, what the receiver sees on the wire and which files stay in its save folder. The flow under
 * test is: hash the picked files into a manifest, send the request, poll for the decision, upload,
 * and tell the peer about a cancel. ServerFixture stands for a real receiver, while
 * ScriptedHttpsServer returns canned answers and records requests so that they can be counted.
 * Time-outs run on a VirtualClock shared with the services, so a test that needs one must advance
 * the clock and keep the event loop turning. Results come back through callbacks, which is why
 * most checks wait with the QTRY macros before comparing.
 */
#include "ScriptedHttpsServer.h"
#include "SenderB.h"
#include "ServerFixture.h"
#include "StallingTlsListener.h"
#include "TestHttpsClient.h"
#include "TestIdentities.h"
#include "core/VirtualClock.h"
#include "identity/TlsCertService.h"
#include "receive/ServerLimits.h"
#include "send/PeerCancelNotifier.h"
#include "send/SendLimits.h"
#include "send/WinFileTransferService.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinTransferRequestService.h"
#include "storage/InMemoryEncryptedStore.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

// The data tables below use these enums as columns, and QTest moves column values through
// QVariant, which needs the types known to the meta-type system. The macro has to stand at global
// scope, ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(lumadrop::WinTransferOutcome)
Q_DECLARE_METATYPE(lumadrop::PeerErrorKind)
Q_DECLARE_METATYPE(lumadrop::WinSendFailure)

namespace {

// The name matters as well as the address: the services put it into texts such as "Cancelled by
// Receiver A.", which several tests compare word for word. An absent or empty fingerprint stands
// for a device whose discovery is not complete.
LocalDevice deviceAt(quint16 port, const std::optional<QString>& fingerprint) {
    LocalDevice device;
    device.name = QStringLiteral("Receiver A");
    device.ip = QStringLiteral("127.0.0.1");
    device.port = port;
    device.fingerprint = fingerprint;
    return device;
}

// TLS settings for the scripted and stalling peers. They present identity A, so a test that wants
// the handshake to succeed must give deviceAt the fingerprint of A. VerifyNone keeps the peer from
// judging the sender's certificate, which leaves the pinning on the sender's side as the only
// check made here.
QSslConfiguration identityAConfiguration() {
    const TestIdentities::Identity& a = TestIdentities::a();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(a.certificatePem.toUtf8()));
    configuration.setPrivateKey(QSslKey(a.privateKeyPem.toUtf8(), QSsl::Rsa));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Opening with WriteOnly truncates, so a second call with the same name replaces the content;
// uploadNoticesAFileChangedAfterAcceptance depends on that. A failed open or a short write ends
// the whole run through qFatal, because later size checks would otherwise fail for a misleading
// reason.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The generator is seeded with the size, so equal sizes give equal bytes on each run and a failure
// can be repeated. Two files that must differ therefore need different sizes, as the five files of
// receiverCancelsAfterTwoOfFiveFiles have.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// Moves virtual time on in small steps, giving the loopback traffic of each step a moment of real time.
template <typename Done>
void advanceUntil(VirtualClock& clock, Done done, std::chrono::milliseconds limit,
                  std::chrono::milliseconds step = 400ms) {
    // The limit counts virtual time: 140 s in 400 ms steps is 350 turns, or at least 1.75 s of
    // real waiting. The condition is tested before each step, so the clock stays put if it already
    // holds. Nothing tells the caller whether the condition or the limit ended the loop, so
    // callers follow up with a QTRY_VERIFY of their own.
    for (std::chrono::milliseconds spent{0}; !done() && spent < limit; spent += step) {
        clock.advance(step);
        QTest::qWait(5);
    }
}

// Builds the manifest straight from memory, without the hashing worker. The type is fixed to
// application/octet-stream whatever the name says, and the digest is lower-case hex. The result
// depends only on its input, so requestDecided can call it twice and compare what was sent with
// what the receiver parsed.
QList<TransferFileInfo> manifestOf(const QList<ServerFixture::FileSpec>& files) {
    QList<TransferFileInfo> manifest;
    for (const ServerFixture::FileSpec& file : files)
        manifest.append(
            {file.name, file.content.size(), QStringLiteral("application/octet-stream"),
             QString::fromLatin1(QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex())});
    return manifest;
}

// Records what one upload reports, so that a test can look at it after the event loop has run. The
// callbacks capture `this`, so the object must not be moved or destroyed while the upload can
// still call back. Use a fresh one for each upload, since nothing resets the fields.
struct UploadRun {
    std::optional<QString> error;
    std::optional<WinSendFailure> failure;
    bool completed = false;
    // Counts completions and errors together. An upload should end exactly once; a second ending,
    // for instance a network error that follows a cancel, would show here as 2 while `completed`
    // and `error` alone could hide it.
    int endings = 0;
    // One progress callback as it arrived. The callback's fourth argument, an unnamed double, is
    // dropped because no test looks at it.
    struct Report {
        double progress;
        qint64 sent;
        qint64 total;
        int fileIndex;
        int totalFiles;
        QString fileName;
    };
    QList<Report> reports;

    void start(WinFileTransferService& service, const LocalDevice& device, const QString& transferId,
               const QStringList& names, const QStringList& paths, const QList<qint64>& sizes) {
        // Hands the arguments on unchanged, so the tests can pass lists that do not match. A
        // refusal is recorded through the same error callback as a network failure, and a caller
        // needs to wait only for ended().
        service.uploadFiles(
            device, transferId, names, paths, sizes,
            [this](double progress, qint64 sent, qint64 total, double, int index, int files, const QString& name) {
                reports.append({progress, sent, total, index, files, name});
            },
            [this] {
                completed = true;
                ++endings;
            },
            [this](const SendError& e) {
                error = e.message;
                failure = e.kind;
                ++endings;
            });
    }
    bool ended() const { return endings > 0; }
};

} // namespace

// Each test slot builds its own clock, peer and services, and the class has no fields, so the
// order of the tests does not matter. A slot whose name ends in _data fills the table for the slot
// of the same name without the suffix, which then runs once for each row. Locals are destroyed in
// reverse order, so objects used by a service or a handler are declared before it.
class TestSendClients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the manifest builder against an independent implementation of SHA-256, so that a
    // mistake in splitting the file into blocks cannot hide behind the same mistake in the
    // expected value.
    void manifestDigestsMatchOpenssl() {
        QTemporaryDir dir;
        // Several hashing blocks and a ragged end, an empty file, and a name whose type comes from its
        // case-folded extension.
        const QByteArray big = randomBytes(3 * SendLimits::kHashBlockBytes + 17);
        const QString bigPath = writeFile(dir, "clip.MOV", big);
        const QString emptyPath = writeFile(dir, "empty", QByteArray());
        std::optional<Result<QList<TransferFileInfo>>> result;
        QObject context;
        WinTransferRequestService::buildFilesMetadata(
            {{bigPath, "clip.MOV", big.size()}, {emptyPath, "empty", 0}}, &context,
            [&](Result<QList<TransferFileInfo>> r) { result = std::move(r); });
        QVERIFY(!result); // the answer comes from the worker, through the event loop
        QTRY_VERIFY(result);
        QVERIFY(result->ok());
        const QList<TransferFileInfo>& entries = result->value();
        QCOMPARE(entries.size(), 2);

        QProcess openssl;
        // With -r the tool prints the digest first and the file name after it, so the first 64
        // characters are the 32 digest bytes in hex. The openssl program has to be on the PATH;
        // without it waitForFinished returns false and the test fails.
        openssl.start("openssl", {"dgst", "-sha256", "-r", bigPath});
        QVERIFY(openssl.waitForFinished(20000));
        const QString expected = QString::fromLatin1(openssl.readAllStandardOutput().left(64));
        QCOMPARE(entries[0].sha256.value(), expected);
        // Compares the serialised text and not the parsed members, so the order of the members,
        // the spacing and the spelling are all pinned. The type also shows that MOV was matched as
        // mov.
        QCOMPARE(QByteArray::fromStdString(entries[0].toJson().dump()),
                 "{\"name\":\"clip.MOV\",\"size\":" + QByteArray::number(big.size()) +
                     ",\"type\":\"video/quicktime\",\"sha256\":\"" + expected.toLatin1() + "\"}");
        // This is the well-known SHA-256 of no input at all. An empty file must still get a digest
        // and an entry of its own, and as its name has no extension it falls back to the general
        // type.
        QCOMPARE(entries[1].sha256.value(),
                 QString("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(entries[1].type.value(), QString("application/octet-stream"));
    }

    // The test joins each path to its temporary folder, apart from the empty one. There,
    // missing.txt is never written, present.txt holds the 5 bytes of "hello" against a recorded 4,
    // and "." resolves to the folder itself, which exists but is no file.
    void manifestRefusesFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no path") << QString() << qint64(5) << "file_path_unavailable"
                                 << "File path unavailable";
        QTest::newRow("gone") << "missing.txt" << qint64(5) << "file_changed"
                              << "File changed after selection";
        QTest::newRow("other size") << "present.txt" << qint64(4) << "file_changed"
                                    << "File changed after selection";
        QTest::newRow("a folder") << "." << qint64(0) << "file_changed"
                                  << "File changed after selection";
    }
    // One unusable file must fail the whole manifest, not shorten it. That is why a good file goes
    // first: an implementation that returned the entries it managed to build would pass a test
    // with the bad file alone.
    void manifestRefusesFiles() {
        QFETCH(QString, path);
        QFETCH(qint64, recordedSize);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeFile(dir, "present.txt", "hello");
        // An empty path has to stay empty here. Joined to the folder it would become a real path,
        // and the row would test a changed file instead of a missing path.
        const QString fullPath = path.isEmpty() ? QString() : dir.filePath(path);
        std::optional<Result<QList<TransferFileInfo>>> result;
        QObject context;
        WinTransferRequestService::buildFilesMetadata(
            {{writeFile(dir, "ok.txt", "fine"), "ok.txt", 4}, {fullPath, "the name", recordedSize}}, &context,
            [&](auto r) { result = std::move(r); });
        QTRY_VERIFY(result);
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, code);
        QVERIFY2(result->error().message.startsWith(message), qPrintable(result->error().message));
        // The user has to learn which file is meant. With no path to show, the message falls back
        // to the display name; otherwise it carries the full path.
        QVERIFY(result->error().message.contains(path.isEmpty() ? QString("the name") : fullPath));
    }

    // The rows fix how the extension is found: it is the text after the last dot, compared without
    // regard to case. So "a.txt.zip" is a zip, "archive.tar.gz" is judged by gz alone and is
    // unknown, "notes." has an empty extension, and ".txt" counts as a text file although nothing
    // stands before the dot.
    void mimeTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpeg upper") << "IMG.JPEG"
                                    << "image/jpeg";
        QTest::newRow("jpg") << "a.jpg"
                             << "image/jpeg";
        QTest::newRow("webp") << "a.webp"
                              << "image/webp";
        QTest::newRow("mkv") << "a.mkv"
                             << "video/x-matroska";
        QTest::newRow("avi") << "a.avi"
                             << "video/x-msvideo";
        QTest::newRow("mp3") << "a.mp3"
                             << "audio/mpeg";
        QTest::newRow("docx") << "a.docx"
                              << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        QTest::newRow("xlsx") << "a.xlsx"
                              << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        QTest::newRow("ppt") << "a.ppt"
                             << "application/vnd.ms-powerpoint";
        QTest::newRow("last dot counts") << "a.txt.zip"
                                         << "application/zip";
        QTest::newRow("unknown") << "archive.tar.gz"
                                 << "application/octet-stream";
        QTest::newRow("no dot") << "README"
                                << "application/octet-stream";
        QTest::newRow("dot only") << "notes."
                                  << "application/octet-stream";
        QTest::newRow("leading dot") << ".txt"
                                     << "text/plain";
    }
    // Only the name is passed and no file of that name exists, so the type must come from the name
    // and not from the content.
    void mimeTypes() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(WinTransferRequestService::mimeTypeFor(name), type);
    }

    void requestDecided_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<WinTransferOutcome>("outcome");
        QTest::newRow("accepted") << true << WinTransferOutcome::accepted;
        QTest::newRow("declined") << false << WinTransferOutcome::declined;
    }
    // The complete path of a request against the real server: the receiver's handler decides, the
    // sender polls, and the sender's result must agree with what the receiver recorded, including
    // the transfer id on a decline.
    void requestDecided() {
        QFETCH(bool, accept);
        QFETCH(WinTransferOutcome, outcome);
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        const QList<ServerFixture::FileSpec> files{{"photo one.jpg", "jpeg bytes"}, {"b.txt", "bee"}};
        IncomingRequestPtr seen;
        QObject context;
        // The handler decides inside the callback, so the decision is already made when the sender
        // first polls. An accepted request must also be registered as a transfer, and that comes
        // after accept(), since it is the accepted request that is being handed over.
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& request) {
            seen = request;
            if (accept) {
                request->accept();
                fixture.server->registerAcceptedTransfer(request);
            } else {
                request->decline();
            }
        });
        auto service = WinTransferRequestService::createSession(*sender.identity, fixture.clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service->sendRequest(deviceAt(fixture.port(), fixture.identity->fingerprint()), manifestOf(files), "Sender B",
                             3, [&](const WinTransferRequestResult& r) { result = r; });
        // The callback must not run inside sendRequest. A caller may still be setting up its own
        // state when the call returns, so even a quick answer has to come through the event loop.
        QVERIFY(!result);
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, outcome);
        QVERIFY(seen);
        QCOMPARE(result->transferId, std::optional<QString>(seen->transferId));
        QCOMPARE(result->message.value_or("<none>"), QString("<none>"));
        QCOMPARE(seen->senderName, QString("Sender B"));
        QCOMPARE(seen->senderColor, 3);
        QCOMPARE(seen->senderFingerprint, TestIdentities::b().fingerprint);
        // Compares names, sizes, types and digests as the receiver parsed them, so a member lost
        // or altered on the way fails here. The space in "photo one.jpg" is part of the check.
        QCOMPARE(seen->files, manifestOf(files));
        QCOMPARE(fixture.server->pendingRequestCount(), 0); // the decision was fetched
    }

    // The receiver forgets a request that nobody decided, and the sender's next poll then finds no
    // session. This must end as an error with its own text, not as a decline or a time-out, and it
    // still carries the transfer id learned from the first answer.
    void requestSessionExpired() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        IncomingRequestPtr seen;
        QObject context;
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { seen = r; });
        WinTransferRequestService service(*sender.identity, fixture.clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service.sendRequest(deviceAt(fixture.port(), fixture.identity->fingerprint()), manifestOf({{"a.txt", "x"}}),
                            "B", 0, [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(seen);
        // The receiver's clock passes the lifetime of pending requests; the sender's deadline is not reached.
        fixture.clock.shiftUtc(ServerLimits::kPendingRequestLifetime + 1s);
        // Shifting UTC alone does not give the sender its next poll. Moving the clock on in steps
        // does, and ten virtual seconds are enough for it to ask again and hear that the session
        // is gone.
        advanceUntil(
            fixture.clock, [&] { return result.has_value(); }, 10s);
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, WinTransferOutcome::error);
        QCOMPARE(result->transferId, std::optional<QString>(seen->transferId));
        QCOMPARE(result->message.value_or("<none>"), QString("Transfer session expired on device."));
        QCOMPARE(result->failure, std::optional(WinSendFailure::NoResponse));
    }

    // Nobody decides, as the handler only stores the request. The sender must give up no earlier
    // than its deadline and tell the receiver exactly once, so that the receiver does not go on
    // offering a request that no one waits for.
    void requestTimesOutAndCancelsOnce() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        IncomingRequestPtr seen;
        QObject context;
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { seen = r; });
        QSignalSpy remoteCancels(fixture.server.get(), &WinLocalServerService::remoteCancel);
        WinTransferRequestService service(*sender.identity, fixture.clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service.sendRequest(deviceAt(fixture.port(), fixture.identity->fingerprint()), manifestOf({{"a.txt", "x"}}),
                            "B", 0, [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(seen);
        // The clock has not moved since the request was sent, because only advanceUntil moves it
        // in this test. The reading is therefore the virtual time of sending itself, however long
        // the loopback traffic really took.
        const qint64 start = fixture.clock.monotonicNowMs();
        advanceUntil(
            fixture.clock, [&] { return result.has_value(); }, 140s);
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, WinTransferOutcome::timedOut);
        QCOMPARE(result->transferId, std::optional<QString>(seen->transferId));
        QVERIFY(fixture.clock.monotonicNowMs() - start >= SendLimits::kDecisionDeadline.count());
        // Looks at the cancel from the receiver's side: one signal, whose first argument is the id
        // of this transfer. The request must also be declined and no longer pending, or the
        // receiver would still show it.
        QCOMPARE(remoteCancels.size(), 1);
        QCOMPARE(remoteCancels.first().first().toString(), seen->transferId);
        QCOMPARE(seen->decision(), WinIncomingTransferRequest::Decision::Declined); // the cancel declined it
        QCOMPARE(fixture.server->pendingRequestCount(), 0);
    }

    // Exact counts of what reaches a receiver, from a peer that never decides.
    void cancelsCountedAtThePeer_data() {
        // Both ways of giving up after the transfer id is known, by the sender's own deadline and
        // by the user, must look the same to the peer: one cancel and nothing after it. Only the
        // reported outcome differs.
        QTest::addColumn<bool>("cancelWhilePolling");
        QTest::addColumn<WinTransferOutcome>("outcome");
        QTest::newRow("deadline") << false << WinTransferOutcome::timedOut;
        QTest::newRow("cancel while polling") << true << WinTransferOutcome::cancelled;
    }
    void cancelsCountedAtThePeer() {
        QFETCH(bool, cancelWhilePolling);
        QFETCH(WinTransferOutcome, outcome);
        VirtualClock clock;
        SenderB sender(clock);
        const QByteArray id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        // Stands for a receiver whose user never answers. The request gets an id at once, a cancel
        // is confirmed, and other paths, which here means the polls, are told "pending" for ever,
        // so only the sender can bring the exchange to an end.
        ScriptedHttpsServer peer(identityAConfiguration(), [&](const ScriptedHttpsServer::Request& request) {
            if (request.path == "/transfer/request")
                return ScriptedHttpsServer::json(200, "{\"pending\":true,\"transferId\":\"" + id + "\"}");
            if (request.path.startsWith("/transfer/cancel/"))
                return ScriptedHttpsServer::json(200, "{\"cancelled\":true}");
            return ScriptedHttpsServer::json(200, "{\"status\":\"pending\"}");
        });
        WinTransferRequestService service(*sender.identity, clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service.sendRequest(deviceAt(peer.port(), TestIdentities::a().fingerprint), manifestOf({{"a.txt", "x"}}), "B",
                            1, [&](const WinTransferRequestResult& r) { result = r; });
        // The first poll proves that the sender has read the id from the answer. Cancelling
        // earlier would be the case of cancelBeforeTheAnswerSendsNoCancel, where there is no id to
        // name.
        QTRY_VERIFY(peer.countPathPrefix("/transfer/result/") >= 1);
        if (cancelWhilePolling) {
            // Waits for a third poll so that the cancel falls in the middle of steady polling,
            // with a timer or a poll outstanding, and not on the step from the request to the
            // first poll.
            advanceUntil(
                clock, [&] { return peer.countPathPrefix("/transfer/result/") >= 3; }, 10s);
            service.cancel();
            QTRY_VERIFY(result);
        } else {
            advanceUntil(
                clock, [&] { return result.has_value(); }, 140s);
            QTRY_VERIFY(result);
        }
        QCOMPARE(result->outcome, outcome);
        QCOMPARE(result->transferId, std::optional<QString>(QString::fromLatin1(id)));
        // The cancel may reach the peer after the caller has its result, hence the waiting
        // comparison. The count is then read again 50 ms of real time later, because a duplicate
        // can only be noticed by giving it time to arrive.
        QTRY_COMPARE(peer.countPathPrefix("/transfer/cancel/"), 1);
        QTest::qWait(50);
        QCOMPARE(peer.countPathPrefix("/transfer/cancel/"), 1);
        // Taking the last recorded request also shows that no poll came after the cancel; if one
        // had, the path below would begin with /transfer/result/.
        const ScriptedHttpsServer::Request cancel = peer.requests().last();
        QCOMPARE(cancel.method, QByteArray("POST"));
        QCOMPARE(cancel.path, "/transfer/cancel/" + id);
        QVERIFY(cancel.head.contains("Content-Length: 0"));

        // The request itself: the JSON members in order, its type and its exact length.
        const ScriptedHttpsServer::Request& first = peer.requests().first();
        QCOMPARE(first.method, QByteArray("POST"));
        QVERIFY(first.head.contains("Content-Type: application/json"));
        QVERIFY(first.head.contains("Connection: close")); // the polls start on a connection of their own
        QVERIFY(
            first.head.contains(QByteArray(QByteArray("Content-Length: ") + QByteArray::number(first.body.size()))));
        // The expected list is not in alphabetical order, so this check relies on Json keeping the
        // members in the order of the text. Replacing it with a type that sorts its keys would
        // fail here even if the request on the wire were unchanged.
        const Json body = Json::parse(first.body.toStdString());
        QStringList members;
        for (const auto& item : body.items())
            members.append(QString::fromStdString(item.key()));
        QCOMPARE(members, QStringList({"senderName", "senderColor", "files", "auth"}));
        QCOMPARE(body["senderColor"], Json(1));
    }

    // A cancel is addressed by transfer id, and the sender learns that id from the answer to its
    // request. While the answer is outstanding there is nothing to name, so the call must end as
    // cancelled, with no id in the result and no second request to the peer.
    void cancelBeforeTheAnswerSendsNoCancel() {
        VirtualClock clock;
        SenderB sender(clock);
        // An empty byte array makes the scripted server give no answer, which keeps the request
        // open for as long as the test needs.
        ScriptedHttpsServer peer(identityAConfiguration(),
                                 [](const ScriptedHttpsServer::Request&) { return QByteArray(); });
        WinTransferRequestService service(*sender.identity, clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service.sendRequest(deviceAt(peer.port(), TestIdentities::a().fingerprint), manifestOf({{"a.txt", "x"}}), "B",
                            0, [&](const WinTransferRequestResult& r) { result = r; });
        // The request has to be at the peer before the cancel. Otherwise the test would cover a
        // connection cut while it was being set up and could not show that no cancel follows a
        // delivered request.
        QTRY_COMPARE(peer.requests().size(), 1);
        service.cancel();
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, WinTransferOutcome::cancelled);
        QCOMPARE(result->transferId, std::optional<QString>());
        QTest::qWait(50);
        QCOMPARE(peer.requests().size(), 1);
    }

    // Two texts separate two cases: an id that is absent or empty is "missing", while an id of the
    // wrong type or shape, or a body that is no JSON object, is "invalid". A status other than
    // success is reported by its number, and the error text from the peer's body is not shown.
    void requestRefusesBadAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        const QString invalid = "Invalid response from device.";
        const QString missing = "Device response missing transferId.";
        QTest::newRow("empty id") << ScriptedHttpsServer::json(200, "{\"transferId\":\"\"}") << missing;
        QTest::newRow("no id") << ScriptedHttpsServer::json(200, "{\"pending\":true}") << missing;
        QTest::newRow("id not text") << ScriptedHttpsServer::json(200, "{\"transferId\":12}") << invalid;
        // Only the lower-case form of the id is taken. The id is put into the paths of the later
        // poll, cancel and upload requests, so it must match the receiver's spelling, and a value
        // such as "../../x" in the next row would turn those paths into something else.
        QTest::newRow("id upper case") << ScriptedHttpsServer::json(
                                              200, "{\"transferId\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\"}")
                                       << invalid;
        QTest::newRow("id a path") << ScriptedHttpsServer::json(200, "{\"transferId\":\"../../x\"}") << invalid;
        QTest::newRow("not json") << ScriptedHttpsServer::json(200, "<html>") << invalid;
        QTest::newRow("array") << ScriptedHttpsServer::json(200, "[]") << invalid;
        QTest::newRow("refused") << ScriptedHttpsServer::json(429, "{\"error\":\"too_many_pending_transfers\"}")
                                 << "Device returned error (429).";
        QTest::newRow("redirect not followed")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n")
            << "Device returned error (302).";
        // The JSON around the id adds 17 bytes, 15 before and 2 after, so the body is 17 bytes
        // over the cap. It is well-formed JSON, and it is the length that is wrong with it before
        // the id is looked at.
        QTest::newRow("body past the cap")
            << ScriptedHttpsServer::json(200,
                                         "{\"transferId\":\"" + QByteArray(SendLimits::kMaxAnswerBytes, 'a') + "\"}")
            << invalid;
        // Announces one chunk of twice the cap, its size in hex, and sends all of it, but never
        // the closing zero chunk. There is no Content-Length to judge by and no end to wait for,
        // so the client has to count the bytes as they come and stop by itself.
        QTest::newRow("endless chunked body")
            << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   QByteArray::number(2 * SendLimits::kMaxAnswerBytes, 16) + "\r\n" +
                   QByteArray(2 * SendLimits::kMaxAnswerBytes, ' ')
            << invalid;
    }
    // The peer gives the same answer to whatever it is asked. If the client polled, cancelled or
    // followed the redirect after a bad answer, that would appear as a second recorded request, so
    // the count at the end covers all three.
    void requestRefusesBadAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        VirtualClock clock;
        SenderB sender(clock);
        ScriptedHttpsServer peer(identityAConfiguration(), [&](const ScriptedHttpsServer::Request&) { return answer; });
        WinTransferRequestService service(*sender.identity, clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        service.sendRequest(deviceAt(peer.port(), TestIdentities::a().fingerprint), manifestOf({{"a.txt", "x"}}), "B",
                            0, [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, WinTransferOutcome::error);
        QCOMPARE(result->message.value_or("<none>"), QString(message));
        QCOMPARE(result->failure, std::optional(WinSendFailure::Other));
        QCOMPARE(result->transferId, std::optional<QString>());
        QCOMPARE(peer.requests().size(), 1); // no poll, no cancel, no redirect
    }

    // Without a fingerprint there is nothing to pin the peer's certificate to, so the request must
    // stop before any socket is opened. An absent value and an empty one count the same. The peer
    // really listens on the port, which is what gives the connection count of 0 its meaning.
    void requestWithoutFingerprintMakesNoConnection() {
        VirtualClock clock;
        SenderB sender(clock);
        ScriptedHttpsServer peer(identityAConfiguration(),
                                 [](const ScriptedHttpsServer::Request&) { return QByteArray(); });
        for (const std::optional<QString>& fingerprint : {std::optional<QString>(), std::optional<QString>("")}) {
            WinTransferRequestService service(*sender.identity, clock, *sender.cancels);
            std::optional<WinTransferRequestResult> result;
            service.sendRequest(deviceAt(peer.port(), fingerprint), {}, "B", 0,
                                [&](const WinTransferRequestResult& r) { result = r; });
            QTRY_VERIFY(result);
            QCOMPARE(result->outcome, WinTransferOutcome::error);
            QCOMPARE(result->message,
                     std::optional<QString>("TLS fingerprint not yet received for this device. Wait a moment for "
                                            "discovery to complete and try again."));
            QCOMPARE(result->failure, std::optional(WinSendFailure::StillConnecting));
        }
        // Gives a connection that was started in spite of the refusal time to reach the listener,
        // so that the count is not read too early.
        QTest::qWait(20);
        QCOMPARE(peer.connections(), 0);
    }

    // Both services must refuse a peer whose certificate does not match the announced fingerprint,
    // with the same text and the same kind. The receiver must see nothing of the request either:
    // no pending entry means that the manifest was not handed over.
    void wrongCertificateIsASecureConnectionFailure() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        // The device announced B's fingerprint, but the server at that address shows A's certificate.
        const LocalDevice impostor = deviceAt(fixture.port(), TestIdentities::b().fingerprint);
        WinTransferRequestService requests(*sender.identity, fixture.clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        requests.sendRequest(impostor, manifestOf({{"a.txt", "x"}}), "B", 0,
                             [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, WinTransferOutcome::error);
        QCOMPARE(result->message.value_or("<none>"),
                 QString("Secure connection failed. Rediscover the device and try again."));
        QCOMPARE(result->failure, std::optional(WinSendFailure::SecureFailed));
        QCOMPARE(fixture.server->pendingRequestCount(), 0);

        QTemporaryDir dir;
        WinFileTransferService uploads(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        // No session was opened for this id. It does not matter, since the upload has to fail on
        // the certificate before the receiver could look the id up.
        run.start(uploads, impostor, "0f8fad5b-d9cb-469f-a165-70867728950e", {"a.txt"}, {writeFile(dir, "a.txt", "x")},
                  {1});
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"),
                 QString("Secure connection failed. Rediscover the device and try again."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::SecureFailed));
    }

    void refusedConnectionsGetTheirTexts() {
        VirtualClock clock;
        SenderB sender(clock);
        quint16 closedPort = 0;
        {
            // Listening on port 0 lets the system pick a free port. The probe closes at the end of
            // its scope, which leaves a port number with no listener behind it, so that connecting
            // is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        WinTransferRequestService requests(*sender.identity, clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        // The clock is never advanced in this test, so a time-out on virtual time cannot be what
        // ends the call. The result has to come from the refusal itself.
        requests.sendRequest(deviceAt(closedPort, TestIdentities::a().fingerprint), {}, "B", 0,
                             [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(result);
        QCOMPARE(result->message.value_or("<none>"),
                 QString("Could not connect. Is Lumadrop open on the other device?"));
        QCOMPARE(result->failure, std::optional(WinSendFailure::NotReachable));
    }

    // The same kind of error reads differently for a request and for an upload, so each row holds
    // both texts. For uploads, Refused and Other share one text.
    void friendlyTexts_data() {
        QTest::addColumn<PeerErrorKind>("kind");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("upload");
        QTest::newRow("refused") << PeerErrorKind::Refused << "Could not connect. Is Lumadrop open on the other device?"
                                 << "Could not send files. Check both devices are still connected.";
        QTest::newRow("timed out") << PeerErrorKind::TimedOut
                                   << "Connection timed out. Check that both devices are on the same Wi-Fi."
                                   << "Transfer timed out. Check Wi-Fi connection.";
        QTest::newRow("secure") << PeerErrorKind::Secure
                                << "Secure connection failed. Rediscover the device and try again."
                                << "Secure connection failed. Rediscover the device and try again.";
        QTest::newRow("unreachable") << PeerErrorKind::Unreachable << "Network error. Check Wi-Fi connection."
                                     << "Network unreachable. Check Wi-Fi.";
        QTest::newRow("other") << PeerErrorKind::Other
                               << "Connection error. Check that both devices are on the same network."
                               << "Could not send files. Check both devices are still connected.";
    }
    // The kind can be reached in two ways, directly from the error or by classifying the text, and
    // both must agree. A changed text can therefore fail here although nothing is misspelt.
    // Refused and Other have the same upload text, for example, so failureOf must give them the
    // same kind for uploads too.
    void friendlyTexts() {
        QFETCH(PeerErrorKind, kind);
        QFETCH(QString, request);
        QFETCH(QString, upload);
        QCOMPARE(WinTransferRequestService::friendlyError(kind), request);
        QCOMPARE(WinFileTransferService::friendlyError(kind), upload);
        // The kind a client reports is the one its text stands for.
        QCOMPARE(WinTransferRequestService::failureOf(kind), WinSendBatchNotifier::classifySendError(request));
        QCOMPARE(WinFileTransferService::failureOf(kind), WinSendBatchNotifier::classifySendError(upload));
    }

    // A full upload into the real server, chosen for its edge cases: a file that does not end on a
    // chunk boundary, an empty file in the middle of the list, and a name with a space, brackets
    // and a letter outside ASCII.
    void uploadStoresEveryFile() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        const QByteArray big = randomBytes(3 * SendLimits::kUploadChunkBytes + 5);
        const QList<ServerFixture::FileSpec> files{
            {"big file.bin", big}, {"empty.txt", ""}, {"caf\u00e9 (1).txt", "bonjour"}};
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, files);
        QVERIFY(request);
        QStringList names, paths;
        QList<qint64> sizes;
        for (const auto& file : files) {
            names.append(file.name);
            // The files lie on disk as "1", "2" and "3", because the name has been appended before
            // its number is taken. The stored names can then only come from the names list, not
            // from the paths.
            paths.append(writeFile(dir, QString::number(names.size()), file.content));
            sizes.append(file.content.size());
        }
        QSignalSpy complete(fixture.server.get(), &WinLocalServerService::transferComplete);
        auto service = WinFileTransferService::createSession(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        run.start(*service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId, names,
                  paths, sizes);
        // The service must count as busy as soon as uploadFiles returns, before the event loop has
        // run, or a second call made straight away would not be refused.
        QVERIFY(service->isBusy());
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString("<none>"));
        QVERIFY(run.completed);
        QCOMPARE(run.endings, 1);
        QCOMPARE(complete.size(), 1);
        QVERIFY(!service->isBusy());
        // Time stood still, so the only report is the final one.
        QCOMPARE(run.reports.size(), 1);
        // The 7 is the length of "bonjour"; the empty file adds nothing. Sent and total cover the
        // whole basket and not the last file, while fileIndex counts from 0, so the third of three
        // files is reported as 2.
        const qint64 total = big.size() + 7;
        QCOMPARE(run.reports.last().progress, 1.0);
        QCOMPARE(run.reports.last().sent, total);
        QCOMPARE(run.reports.last().total, total);
        QCOMPARE(run.reports.last().fileIndex, 2);
        QCOMPARE(run.reports.last().totalFiles, 3);
        QCOMPARE(run.reports.last().fileName, files[2].name);
        QFile stored(QDir(fixture.saveFolder()).filePath("big file.bin"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), big);
        QVERIFY(QFile::exists(QDir(fixture.saveFolder()).filePath(files[2].name)));
    }

    // Reports must be thinned out by virtual time, yet never run backwards, and must finish at
    // exactly 1.0. The bound is derived from the clock and not from a fixed number, so a slow
    // machine may get more reports without failing.
    void uploadReportsProgressAtMostEvery200Ms() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        const QByteArray content = randomBytes(160 * SendLimits::kUploadChunkBytes);
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, {{"a.bin", content}});
        QVERIFY(request);
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        // Virtual time runs while the bytes flow.
        QTimer ticker;
        // Every real millisecond or so moves virtual time by 50 ms, so an interval of 200 ms
        // passes after four ticks. That lets several reports fall due while 160 chunks cross the
        // loopback connection.
        connect(&ticker, &QTimer::timeout, [&] { fixture.clock.advance(50ms); });
        ticker.start(1);
        const qint64 start = fixture.clock.monotonicNowMs();
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId, {"a.bin"},
                  {writeFile(dir, "a.bin", content)}, {content.size()});
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 20000);
        ticker.stop();
        QVERIFY(run.completed);
        const qint64 elapsed = fixture.clock.monotonicNowMs() - start;
        QVERIFY2(run.reports.size() >= 2, qPrintable(QString::number(run.reports.size())));
        // One report for each full interval, plus one for the final report, which is not held
        // back. With an interval of 200 ms and 1000 ms elapsed, for example, at most 1000 / 200 +
        // 1 = 6 reports are allowed.
        QVERIFY(run.reports.size() <= elapsed / SendLimits::kProgressInterval.count() + 1);
        for (qsizetype i = 1; i < run.reports.size(); ++i) {
            QVERIFY(run.reports[i].sent >= run.reports[i - 1].sent);
            QVERIFY(run.reports[i].progress >= run.reports[i - 1].progress);
            QCOMPARE(run.reports[i].total, content.size());
            // Holds for the last report too only because the content is exactly 160 chunks long. A
            // size with a remainder would need an exception for the end of the file.
            QCOMPARE(run.reports[i].sent % SendLimits::kUploadChunkBytes, 0); // whole chunks read from disk
        }
        QCOMPARE(run.reports.last().progress, 1.0);
    }

    // Each row is one answer to the upload of a single file. A successful status completes the
    // upload unless the body says cancelled with a real boolean true; the text "true" does not
    // count, and a body that is not JSON is taken as stored.
    void uploadAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("error"); // empty: completes
        QTest::addColumn<WinSendFailure>("failure");
        const QString a = "Receiver A";
        const WinSendFailure none = WinSendFailure::Other; // not compared when the upload completes
        QTest::newRow("stored") << ScriptedHttpsServer::json(200, "{\"received\":true,\"bytes\":5}") << a << QString()
                                << none;
        QTest::newRow("not json counts as stored") << ScriptedHttpsServer::json(200, "fine") << a << QString() << none;
        QTest::newRow("cancelled") << ScriptedHttpsServer::json(200, "{\"cancelled\":true}") << a
                                   << "Cancelled by Receiver A." << WinSendFailure::CancelledByDevice;
        QTest::newRow("cancelled only when true")
            << ScriptedHttpsServer::json(200, "{\"cancelled\":\"true\"}") << a << QString() << none;
        QTest::newRow("out of storage") << ScriptedHttpsServer::json(507, "{\"error\":\"insufficient_storage\"}") << a
                                        << "Receiver A does not have enough free storage."
                                        << WinSendFailure::StorageFull;
        QTest::newRow("other error") << ScriptedHttpsServer::json(404,
                                                                  "{\"error\":\"Transfer not found or cancelled\"}")
                                     << a << "Device returned error (404) for \"a b/c.txt\"." << WinSendFailure::Other;
        // One byte over the cap is enough. Unlike the same fault in a request's answer, which
        // reads "Invalid response from device.", this is reported with the general upload text and
        // the kind that belongs to it.
        QTest::newRow("answer past the cap")
            << ScriptedHttpsServer::json(200, QByteArray(SendLimits::kMaxAnswerBytes + 1, ' ')) << a
            << "Could not send files. Check both devices are still connected." << WinSendFailure::NotReachable;
        // Names chosen by other people never decide the kind.
        QTest::newRow("cancelled by a device named CHANGED")
            << ScriptedHttpsServer::json(200, "{\"cancelled\":true}") << "CHANGED"
            << "Cancelled by CHANGED." << WinSendFailure::CancelledByDevice;
        QTest::newRow("a device named network is full")
            << ScriptedHttpsServer::json(507, "{\"error\":\"insufficient_storage\"}") << "network"
            << "network does not have enough free storage." << WinSendFailure::StorageFull;
    }
    // Runs the row's answer and then checks the one request that caused it. Whatever the answer
    // says, the file must have been sent once and nothing else asked.
    void uploadAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, device);
        QFETCH(QString, error);
        QFETCH(WinSendFailure, failure);
        VirtualClock clock;
        SenderB sender(clock);
        ScriptedHttpsServer peer(identityAConfiguration(), [&](const ScriptedHttpsServer::Request&) { return answer; });
        QTemporaryDir dir;
        WinFileTransferService service(*sender.identity, clock, *sender.cancels);
        UploadRun run;
        const QString id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        LocalDevice target = deviceAt(peer.port(), TestIdentities::a().fingerprint);
        target.name = device;
        run.start(service, target, id, {"a b/c.txt"}, {writeFile(dir, "x", "hello")}, {5});
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or(QString()), error);
        // The failure must be absent when the upload completes. This also tells a completed upload
        // from one that ended with an empty error text, which the line above cannot do.
        QCOMPARE(run.failure, error.isEmpty() ? std::nullopt : std::optional(failure));
        QCOMPARE(peer.requests().size(), 1);
        const ScriptedHttpsServer::Request& upload = peer.requests().first();
        // The name is encoded as a single path segment: the space becomes %20 and the slash %2F.
        // Left as it is, the slash would split the name in two, and the receiver would read a
        // different path.
        QCOMPARE(upload.path, "/transfer/send/" + id.toLatin1() + "/a%20b%2Fc.txt");
        QVERIFY(upload.head.contains("Content-Type: application/octet-stream"));
        QVERIFY(upload.head.contains("Content-Length: 5"));
        QCOMPARE(upload.body, QByteArray("hello"));
    }

    // The problem column is a key that the test body turns into one change to an otherwise valid
    // call. A new row therefore needs a branch there as well; without one the upload would start
    // and wait for an answer that never comes.
    void uploadChecksFilesFirst_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<WinSendFailure>("failure");
        QTest::newRow("busy") << "busy"
                              << "Another transfer is already in progress." << WinSendFailure::Other;
        QTest::newRow("no fingerprint") << "fingerprint"
                                        << "TLS fingerprint missing. Rediscover the device and try again."
                                        << WinSendFailure::StillConnecting;
        QTest::newRow("no files") << "empty"
                                  << "No files to send." << WinSendFailure::FileChanged;
        QTest::newRow("lists differ") << "lists"
                                      << "The selected file list is inconsistent. Please re-select files."
                                      << WinSendFailure::FileChanged;
        QTest::newRow("missing") << "missing"
                                 << "File not found: \"b.txt\". Please re-select files." << WinSendFailure::FileChanged;
        QTest::newRow("resized") << "resized"
                                 << "\"b.txt\" changed. Please re-select it." << WinSendFailure::FileChanged;
    }
    // Starts from two files that match their recorded sizes and spoils one thing. In the missing
    // and resized rows it is the second file, so no connection at all shows that the whole list is
    // checked before the first file is sent.
    void uploadChecksFilesFirst() {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        QFETCH(WinSendFailure, failure);
        VirtualClock clock;
        SenderB sender(clock);
        ScriptedHttpsServer peer(identityAConfiguration(),
                                 [](const ScriptedHttpsServer::Request&) { return QByteArray(); });
        QTemporaryDir dir;
        QStringList names{"a.txt", "b.txt"};
        QStringList paths{writeFile(dir, "a", "aaa"), writeFile(dir, "b", "bbbb")};
        QList<qint64> sizes{3, 4};
        std::optional<QString> fingerprint = TestIdentities::a().fingerprint;
        if (problem == "fingerprint")
            fingerprint.reset();
        if (problem == "empty")
            names.clear(), paths.clear(), sizes.clear();
        // Leaves two names and two paths but only one size. The service has to notice this before
        // it reads the lists side by side.
        if (problem == "lists")
            sizes.removeLast();
        if (problem == "missing")
            QFile::remove(paths[1]);
        // The file keeps its 4 bytes and the recorded size becomes 5, which to the service looks
        // the same as a file that was edited after it was picked.
        if (problem == "resized")
            sizes[1] = 5;
        WinFileTransferService service(*sender.identity, clock, *sender.cancels);
        UploadRun first;
        // The peer never answers, so this upload stays open while the second is tried. The refusal
        // must reach only the second caller and must leave the first running.
        if (problem == "busy")
            first.start(service, deviceAt(peer.port(), fingerprint), "0f8fad5b-d9cb-469f-a165-70867728950e", names,
                        paths, sizes);
        UploadRun run;
        run.start(service, deviceAt(peer.port(), fingerprint), "0f8fad5b-d9cb-469f-a165-70867728950e", names, paths,
                  sizes);
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString(message));
        QCOMPARE(run.failure, std::optional(failure));
        if (problem == "busy") {
            QVERIFY(!first.ended()); // the first upload goes on
            QVERIFY(service.isBusy());
        } else {
            QTest::qWait(20);
            QCOMPARE(peer.connections(), 0);
        }
    }

    // The check before the upload cannot catch a file that changes while earlier files are on
    // their way, so each file has to be checked again when its turn comes. The first file stays
    // stored, and the second must not appear even in part.
    void uploadNoticesAFileChangedAfterAcceptance() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, {{"a.txt", "aaa"}, {"b.txt", "bbbb"}});
        QVERIFY(request);
        const QString second = writeFile(dir, "b", "bbbb");
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId,
                  {"a.txt", "b.txt"}, {writeFile(dir, "a", "aaa"), second}, {3, 4});
        // The place of this line matters. uploadFiles has made its first check when start returns,
        // and the event loop has not run since, so the second file cannot have had its turn. Its
        // size goes from the accepted 4 bytes to 5.
        writeFile(dir, "b", "bbbbb"); // after the pre-check, before its turn
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString("\"b.txt\" changed after it was selected. Select it again."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::FileChanged));
        // The receiver's transfer is still open, so its journal is still there.
        QCOMPARE(fixture.saveFolderEntries(), QStringList({".lumadrop-" + request->transferId + ".journal", "a.txt"}));
    }

    // The cancel comes while the second file is under way, so one file is already stored. The
    // sender must report the cancel once, and the receiver must remove the stored file along with
    // the partial one.
    void uploadCancelledByTheUser() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        const QByteArray content = randomBytes(8 * 1024 * 1024);
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, {{"first.txt", "one"}, {"big.bin", content}});
        QVERIFY(request);
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        bool cancelSent = false;
        // Declared after the service and the flag that the handler uses, so it is destroyed before
        // them. That breaks the connection first, and a late progress signal cannot reach objects
        // that are gone.
        QObject context;
        // Cancel once the big file is arriving.
        connect(fixture.server.get(), &WinLocalServerService::receiveProgress, &context, [&](const ReceiveProgress& p) {
            // Index 1 is the big file. The flag is needed because progress is signalled
            // repeatedly, and the cancel is meant to be given only once. With 8 MiB to send, the
            // file is still on its way at the first signal.
            if (p.fileIndex == 1 && !cancelSent) {
                cancelSent = true;
                service.cancel();
            }
        });
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId,
                  {"first.txt", "big.bin"}, {writeFile(dir, "1", "one"), writeFile(dir, "2", content)},
                  {3, content.size()});
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString("Transfer cancelled."));
        QCOMPARE(run.endings, 1);
        // Whichever reaches the receiver first, the lost upload or the cancel, the transfer is rolled back.
        QTRY_VERIFY(!fixture.server->session(request->transferId));
        QTRY_COMPARE(fixture.saveFolderEntries(), QStringList()); // the stored first file is rolled back
        // Breaking off the upload also ends its network reply. The wait gives that second event
        // time to arrive, and the count must still be 1 after it.
        QTest::qWait(20);
        QCOMPARE(run.endings, 1);
        QTRY_COMPARE(sender.cancels->pending(), 0); // its client runs on this test's clock
    }

    // Shows the sender's half of a cancel without a real receiver: breaking the connection is not
    // enough, an explicit cancel for the same id has to follow. The two requests recorded at the
    // end are the file and that one cancel.
    void cancelledUploadTellsTheReceiver() {
        VirtualClock clock;
        SenderB sender(clock);
        const QByteArray id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        ScriptedHttpsServer peer(identityAConfiguration(), [](const ScriptedHttpsServer::Request& request) {
            return request.path.startsWith("/transfer/cancel/") ? ScriptedHttpsServer::json(200, "{\"cancelled\":true}")
                                                                : QByteArray(); // the file is never answered
        });
        QTemporaryDir dir;
        WinFileTransferService service(*sender.identity, clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(peer.port(), TestIdentities::a().fingerprint), id, {"a.txt"},
                  {writeFile(dir, "a", "hello")}, {5});
        // The file's request must have reached the peer before the cancel, so that an upload
        // really is in progress and waiting for its answer.
        QTRY_COMPARE(peer.countPathPrefix("/transfer/send/"), 1);
        service.cancel();
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString("Transfer cancelled."));
        QTRY_COMPARE(peer.countPathPrefix("/transfer/cancel/" + id), 1);
        QTest::qWait(20);
        QCOMPARE(run.endings, 1);
        QCOMPARE(peer.requests().size(), 2);
        QTRY_COMPARE(sender.cancels->pending(), 0);
    }

    // The receiver's user breaks off in the middle of a basket. The sender must tell this from a
    // network failure, name the device in the text, and begin none of the files that are left.
    void receiverCancelsAfterTwoOfFiveFiles() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        QList<ServerFixture::FileSpec> files;
        QStringList names, paths;
        QList<qint64> sizes;
        for (int i = 0; i < 5; ++i) {
            // Each size is one byte more than the one before, which also gives each file its own
            // random content. About 2 MiB leaves room for a progress signal while a file is still
            // arriving.
            const QByteArray content = randomBytes(2 * 1024 * 1024 + i);
            files.append({QStringLiteral("f%1.bin").arg(i), content});
            names.append(files.last().name);
            paths.append(writeFile(dir, files.last().name, content));
            sizes.append(content.size());
        }
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, files);
        QVERIFY(request);
        QSet<int> seenFiles;
        bool cancelled = false;
        QObject context;
        // The receiver's user cancels while the third file arrives.
        connect(fixture.server.get(), &WinLocalServerService::receiveProgress, &context, [&](const ReceiveProgress& p) {
            seenFiles.insert(p.fileIndex);
            if (p.fileIndex == 2 && !cancelled) {
                cancelled = true;
                fixture.server->cancelActiveTransfer(request->transferId);
            }
        });
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId, names, paths,
                  sizes);
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 20000);
        QCOMPARE(run.error.value_or("<none>"), QString("Cancelled by Receiver A."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::CancelledByDevice));
        // Files are counted from 0, so the cancel during index 2 means that two were complete.
        // Indices 3 and 4 must never show up, which proves that the sender did not go on to the
        // next file.
        QCOMPARE(seenFiles, QSet<int>({0, 1, 2}));
    }

    // The receiver may answer 507 while the sender is still writing the body. The sender must end
    // with the storage text and kind, and not with the connection error that an early answer can
    // bring with it.
    void receiverOutOfStorage() {
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        fixture.freeBytes = 1024; // far below the file and its margin
        QTemporaryDir dir;
        const QByteArray content = randomBytes(8 * 1024 * 1024);
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, {{"big.bin", content}});
        QVERIFY(request);
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId, {"big.bin"},
                  {writeFile(dir, "big", content)}, {content.size()});
        // The receiver refuses before the body; time passes while the rest of the body is on its way.
        QTRY_VERIFY(!fixture.queriedPaths.isEmpty());
        // A step of 50 ms for every 5 ms of real waiting runs virtual time about ten times as fast
        // as real time; the usual 400 ms would make it eighty. The smaller step keeps virtual
        // time-outs from running out while the 8 MiB are still moving.
        advanceUntil(
            fixture.clock, [&] { return run.ended(); }, 120s, 50ms);
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 20000);
        QCOMPARE(run.error.value_or("<none>"), QString("Receiver A does not have enough free storage."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::StorageFull));
    }

    // Closing a client only closes sockets: a cancel while the receiver holds the TLS handshake gives the
    // event loop back at once and ends the call as cancelled.
    void cancelDuringAStalledHandshakeReturnsAtOnce_data() {
        // The request and the upload are run through the same stalled peer, because each service
        // closes its own connection and either could block in doing so.
        QTest::addColumn<bool>("upload");
        QTest::newRow("request") << false;
        QTest::newRow("upload") << true;
    }
    void cancelDuringAStalledHandshakeReturnsAtOnce() {
        QFETCH(bool, upload);
        VirtualClock clock;
        SenderB sender(clock);
        QTcpServer stalling; // accepts TCP, never answers the TLS hello
        QVERIFY(stalling.listen(QHostAddress::LocalHost, 0));
        const LocalDevice device = deviceAt(stalling.serverPort(), TestIdentities::a().fingerprint);
        QTemporaryDir dir;
        WinTransferRequestService requests(*sender.identity, clock, *sender.cancels);
        WinFileTransferService uploads(*sender.identity, clock, *sender.cancels);
        std::optional<WinTransferRequestResult> result;
        UploadRun run;
        if (upload)
            run.start(uploads, device, "0f8fad5b-d9cb-469f-a165-70867728950e", {"a.txt"},
                      {writeFile(dir, "a", "hello")}, {5});
        else
            requests.sendRequest(device, manifestOf({{"a.txt", "x"}}), "B", 0,
                                 [&](const WinTransferRequestResult& r) { result = r; });
        QTRY_VERIFY(stalling.hasPendingConnections());
        QTest::qWait(20); // the client hello is out and unanswered

        // Started before the cancel call, so the time spent inside cancel() counts as well as the
        // time until the callback has run. A close that blocks would show up in the first part.
        QElapsedTimer elapsed;
        elapsed.start();
        if (upload)
            uploads.cancel();
        else
            requests.cancel();
        const auto ended = [&] { return upload ? run.ended() : result.has_value(); };
        // Spins on the event loop instead of using QTRY_VERIFY, which sleeps between its checks
        // and would blur a limit of a few dozen milliseconds. The 5 s bound only keeps a failing
        // run from hanging.
        while (!ended() && elapsed.elapsed() < 5000)
            QCoreApplication::processEvents();
        const qint64 ms = elapsed.elapsed();
        QVERIFY(ended());
        // What is caught is a close that waits for a handshake (seconds); instrumented builds running
        // suites side by side get more room.
#ifdef __SANITIZE_ADDRESS__
        constexpr qint64 kBoundMs = 500;
#else
        constexpr qint64 kBoundMs = 50;
#endif
        QVERIFY2(ms < kBoundMs, qPrintable(QString::number(ms)));
        if (upload)
            QCOMPARE(run.error.value_or("<none>"), QString("Transfer cancelled."));
        else
            QCOMPARE(result->outcome, WinTransferOutcome::cancelled);
        // The upload's notice to the receiver is stuck in a handshake of its own until its time-out.
        clock.advance(SendLimits::kCancelConnectTimeout);
        QTRY_COMPARE(sender.cancels->pending(), 0);
    }

    // A file that changes size once its upload has begun is not sent: not as its first bytes when it
    // grew, and not as a network failure when it shrank.
    void uploadOfAFileThatChangesSize_data() {
        // Both directions need a row, as they fail in different ways: a longer file could be sent
        // quietly as its old first bytes, while a shorter one runs out before the promised
        // Content-Length is reached.
        QTest::addColumn<bool>("grow");
        QTest::newRow("grows") << true;
        QTest::newRow("shrinks") << false;
    }
    void uploadOfAFileThatChangesSize() {
        QFETCH(bool, grow);
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        QTemporaryDir dir;
        const QByteArray content = randomBytes(3 * 1024 * 1024 + 3);
        TestHttpsClient http(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(http, {{"big.bin", content}});
        QVERIFY(request);
        const QString path = writeFile(dir, "big", content);
        WinFileTransferService service(*sender.identity, fixture.clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(fixture.port(), fixture.identity->fingerprint()), request->transferId, {"big.bin"},
                  {path}, {content.size()});
        // Checked and opened by now; not a byte read yet.
        QFile file(path);
        // The event loop has not run since start, so the change falls between opening the file and
        // reading it. Growing adds 4 bytes; shrinking takes the 3145731 bytes down to 1572865.
        // Either way the text and the kind must be those of a changed file.
        if (grow) {
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("more"), 4);
            file.close();
        } else {
            QVERIFY(file.resize(content.size() / 2));
        }
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 20000);
        QCOMPARE(run.error.value_or("<none>"), QString("\"big.bin\" changed after it was selected. Select it again."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::FileChanged));
        // The receiver rolls back once it notices the connection is gone.
        QTRY_COMPARE(fixture.saveFolderEntries(), QStringList());
    }

    // The limits are judged on the request exactly as it will be sent: the largest basket that passes
    // is taken by a receiver, one byte more is what the receiver refuses.
    void limitsMatchWhatAReceiverTakes() {
        // checkLimits works on picked files before anything is hashed, yet has to predict the size
        // of the final request to the byte. The test finds the exact border with checkLimits alone
        // and then sends both sides of it to the real server.
        ServerFixture fixture;
        SenderB sender(fixture.clock);
        // count files, names of 90 characters plus `extra` more spread over them (at most 150 each).
        const auto basket = [](int count, int extra) {
            QList<PickedFile> files;
            for (int i = 0; i < count; ++i) {
                // Hands out the extra characters 150 at a time from the first file on. With extra
                // = 400 the first two files get 150 each, the third gets 100 and the others none.
                // The longest name is then 90 + 150 characters plus "-1023.txt", 249 in all.
                const int pad = std::clamp(extra - i * 150, 0, 150);
                files.append({QString(), QString(90 + pad, QLatin1Char('n')) + QStringLiteral("-%1.txt").arg(i), 0});
            }
            return files;
        };
        const auto check = [&](const QList<PickedFile>& files) {
            return WinTransferRequestService::checkLimits(files, "Sender B", 2, *sender.identity, fixture.clock);
        };
        QCOMPARE(check(basket(1024, 0)), std::nullopt);
        QCOMPARE(check(basket(1025, 0)), std::optional(WinSendRefusal::tooManyFiles));
        // Sets up a search by halves between a basket known to pass, which the check with no extra
        // characters has just shown, and one known to be refused, which the next check shows. 1024
        // * 150 fills every name, so no larger value would change the basket.
        int fits = 0;
        int tooLong = 1024 * 150;
        QCOMPARE(check(basket(1024, tooLong)), std::optional(WinSendRefusal::requestTooLarge));
        while (tooLong - fits > 1) {
            // checkLimits returns a value when it refuses, so a true condition means too long and
            // the upper end moves down; otherwise the lower end moves up. The first middle is
            // 76800. The loop ends when the two are neighbours, and since one more character is
            // one more byte, that is the exact border.
            const int middle = (fits + tooLong) / 2;
            (check(basket(1024, middle)) ? tooLong : fits) = middle;
        }

        QObject context;
        int admitted = 0;
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) {
            ++admitted;
            r->decline();
        });
        // The passing basket goes first, so that `admitted` is 1 before the refused one is sent
        // and must still be 1 afterwards.
        for (const int extra : {fits, tooLong}) {
            QList<TransferFileInfo> manifest;
            // The manifest must be as long as the one checkLimits measured: the same names, size
            // 0, the type taken from the name and a digest of 64 hex characters. The sender name
            // and the colour below also match those given to the check, as one differing character
            // would move the border.
            for (const PickedFile& file : basket(1024, extra))
                manifest.append({file.name, 0, WinTransferRequestService::mimeTypeFor(file.name),
                                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")});
            WinTransferRequestService service(*sender.identity, fixture.clock, *sender.cancels);
            std::optional<WinTransferRequestResult> result;
            service.sendRequest(deviceAt(fixture.port(), fixture.identity->fingerprint()), manifest, "Sender B", 2,
                                [&](const WinTransferRequestResult& r) { result = r; });
            QTRY_VERIFY_WITH_TIMEOUT(result, 20000);
            if (extra == fits) {
                // A decline is the good result here. It comes from the handler above, so the
                // server has taken the request in full and passed it on. The larger request gets a
                // 413 and never reaches the handler.
                QCOMPARE(result->outcome, WinTransferOutcome::declined);
                QCOMPARE(admitted, 1);
            } else {
                QCOMPARE(result->message.value_or("<none>"), QString("Device returned error (413)."));
                QCOMPARE(admitted, 1);
            }
        }
    }

    // The peer completes the handshake and then stops reading. The upload must end through the
    // stall limit, counted from the last progress and not from the start, and reading from disk
    // must stop too, or the whole file would pile up in memory.
    void receiverThatStopsReadingStalls() {
        VirtualClock clock;
        SenderB sender(clock);
        StallingTlsListener peer(identityAConfiguration());
        QTemporaryDir dir;
        // Far more than the buffers between the two ends are expected to hold. The last check
        // allows reports up to an eighth of this, 32 MiB.
        const qint64 size = 256 * 1024 * 1024;
        {
            QFile file(dir.filePath("huge"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size)); // sparse: nothing is written to disk
        }
        WinFileTransferService service(*sender.identity, clock, *sender.cancels);
        UploadRun run;
        run.start(service, deviceAt(peer.port(), TestIdentities::a().fingerprint),
                  "0f8fad5b-d9cb-469f-a165-70867728950e", {"huge.bin"}, {dir.filePath("huge")}, {size});
        QTRY_COMPARE(peer.handshakes(), 1);
        // The buffers on the way fill up, then nothing more is read from the file while time passes.
        // No report yet means nothing was read since the start, however fast the buffers filled.
        qint64 lastSent = 0;
        qint64 lastReadAt = clock.monotonicNowMs();
        // At most 1200 steps of 250 ms, which is 300 s of virtual time. The loop normally ends
        // sooner, when the upload gives up.
        for (int i = 0; i < 1200 && !run.ended(); ++i) {
            clock.advance(250ms);
            QTest::qWait(20);
            // A report posted at the very end of the wait belongs to this instant, not the next one.
            QCoreApplication::sendPostedEvents();
            const qint64 sent = run.reports.isEmpty() ? 0 : run.reports.last().sent;
            // Any change in the reported bytes restarts the measurement, so lastReadAt ends up as
            // the virtual time of the last progress seen. The stall limit must have passed in full
            // since then, which would fail if the service counted from the start of the upload.
            if (sent != lastSent)
                lastReadAt = clock.monotonicNowMs();
            lastSent = sent;
        }
        QTRY_VERIFY(run.ended());
        QCOMPARE(run.error.value_or("<none>"), QString("Transfer timed out because the receiver stopped responding."));
        QCOMPARE(run.failure, std::optional(WinSendFailure::ReceiverStopped));
        QVERIFY(clock.monotonicNowMs() - lastReadAt >= SendLimits::kStallTimeout.count());
        // Reading the file stopped with the network: most of it was never read.
        QVERIFY(run.reports.isEmpty() || run.reports.last().sent < size / 8);
    }
};

// The services, the sockets and the QTRY macros need an event loop but no windows, so a core
// application is enough and the tests can run without a display. The moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSendClients)
#include "tst_sendclients.moc"
