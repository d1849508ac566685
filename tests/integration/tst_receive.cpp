/*
 * Drives the receiving server end to end over HTTPS and checks both its replies and what it leaves
 * in the save folder. Most tests build a ServerFixture, open an accepted session from a manifest
 * of names, contents and a digest flag, then upload the files by transfer id and name. Some use
 * sendHead and sendRaw instead of upload, which lets them stop in the middle of a body and change
 * something while the server waits. A recurring check is that a failed transfer takes its already
 * stored files with it and touches nothing else. The last tests cover file name sanitising and the
 * storage channel that reports free space.
 */
#include "ServerFixture.h"
#include "core/UriEncoding.h"
#include "platform/StorageChannelHandler.h"
#include "receive/FileReceiveUpload.h"
#include "receive/ServerLimits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <cstdio>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// CI has every environment the suites need: a missing one is a failure there, a skip elsewhere.
void skipOrFailInCi(const char* why) {
    // QFAIL and QSKIP return from this helper only, so a test has to return right after calling
    // it, or it would carry on without its environment.
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QFAIL(why);
    QSKIP(why);
}

// A file that cannot be opened reads as the text <missing>, so tests can expect absence with the
// same comparison they use for content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The QFile closes at the end of this function, so the content is flushed before the caller goes
// on. A failed open marks the test as failed but returns only from here.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Joining status and body lets one comparison check both and print both on failure. A missing
// response becomes a text that matches no expected reply, where dereferencing the optional would
// be undefined.
QByteArray statusAndBody(const std::optional<TestHttpsClient::Response>& response) {
    return response ? QByteArray::number(response->status) + ' ' + response->body : QByteArray("<no response>");
}

// What a pending upload gets when its transfer is cancelled: a success status, with the body
// telling it apart from a stored file.
const QByteArray kCancelled = "200 {\"cancelled\":true}";

} // namespace

class TestReceive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storesFilesAndCompletes() {
        ServerFixture fixture;
        QSignalSpy progress(fixture.server.get(), &WinLocalServerService::receiveProgress);
        QSignalSpy complete(fixture.server.get(), &WinLocalServerService::transferComplete);
        TestHttpsClient client(fixture.port());
        // 3 MiB plus 17 bytes is 3145728 + 17 = 3145745, the number the reply below must report.
        // The odd 17 bytes keep the size off any round block boundary.
        const QByteArray big(3 * 1024 * 1024 + 17, 'x');
        const QString unicodeName = QString::fromUtf8("r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x84 (v2).txt");
        const IncomingRequestPtr request = fixture.openSession(client, {{"big.bin", big, true},
                                                                        {unicodeName, "caf\xC3\xA9", true},
                                                                        {"empty", "", true},
                                                                        {"nodigest.txt", "plain", false}});
        QVERIFY(request);
        const QString id = request->transferId;

        QCOMPARE(statusAndBody(fixture.upload(client, id, "big.bin", big)),
                 QByteArray("200 {\"received\":true,\"bytes\":3145745}"));
        // The name travels percent-encoded, UTF-8.
        QCOMPARE(fixture.upload(client, id, UriEncoding::encodeComponent(unicodeName), "caf\xC3\xA9")->status, 200);
        QCOMPARE(statusAndBody(fixture.upload(client, id, "empty", {})),
                 QByteArray("200 {\"received\":true,\"bytes\":0}"));
        // Uploading a stored name again changes nothing.
        QCOMPARE(statusAndBody(fixture.upload(client, id, "big.bin", big)),
                 QByteArray("200 {\"received\":true,\"duplicate\":true}"));
        // Three of four files are stored and one was sent twice. A duplicate counted as a new file
        // would make four and complete the transfer here.
        QCOMPARE(complete.size(), 0);
        QCOMPARE(statusAndBody(fixture.upload(client, id, "nodigest.txt", "plain")),
                 QByteArray("200 {\"received\":true,\"bytes\":5}"));

        QCOMPARE(complete.size(), 1);
        const auto event = complete.first().first().value<TransferCompleteEvent>();
        QCOMPARE(event.savedPaths.size(), 4);
        QCOMPARE(event.totalBytes, big.size() + 5 + 5); // "café" is five bytes
        QCOMPARE(readFile(event.savedPaths[0]), big);
        QCOMPARE(QFileInfo(event.savedPaths[1]).fileName(), unicodeName);
        QCOMPARE(readFile(event.savedPaths[1]), QByteArray("caf\xC3\xA9"));
        QCOMPARE(QFileInfo(event.savedPaths[2]).size(), 0);
        QCOMPARE(fixture.saveFolderEntries(), (QStringList{"big.bin", "empty", "nodigest.txt", unicodeName}));
        // Completion ends the session, so a repeat that was answered as a duplicate a moment ago
        // now gets 404.
        QVERIFY(!fixture.server->session(id));
        QCOMPARE(fixture.upload(client, id, "big.bin", big)->status, 404);

        // Progress: the first chunk of each upload and each completed file, with the virtual clock standing still.
        QCOMPARE(progress.size(), 3 + 4); // the zero-byte file has no first chunk
        const auto last = progress.last().first().value<ReceiveProgress>();
        // The index counts from zero, so 3 is the last of four files.
        QCOMPARE(last.fileIndex, 3);
        QCOMPARE(last.fileCount, 4);
        QCOMPARE(last.bytesReceived, event.totalBytes);
        QCOMPARE(last.fileName, QString("nodigest.txt"));
    }

    void largeFileArrivesIntactAndInOrder() {
        // Many write blocks and more than the unwritten bound, in a size that ends mid-block:
        // bytes written or hashed out of order, twice or not at all would show here.
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        QByteArray content(3 * ServerLimits::kMaxUnwrittenBytes + ServerLimits::kWriteBlock / 3, Qt::Uninitialized);
        QRandomGenerator generator(7);
        // The seed is constant, so each run sends the same random bytes. The count is in 32-bit
        // words, hence the division by 4; a remainder of up to three bytes is left as it was,
        // which does not matter because the same buffer is sent and compared.
        generator.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
        const IncomingRequestPtr request = fixture.openSession(client, {{"random.bin", content, true}});
        QCOMPARE(fixture.upload(client, request->transferId, "random.bin", content)->status, 200);
        QVERIFY(readFile(QDir(fixture.saveFolder()).filePath("random.bin")) == content);
    }

    void readingPausesWhileTheWriterFallsBehind() {
        // With every pool thread held nothing gets written: the server has to stop taking the body
        // near the unwritten bound instead of buffering it, and finish once the pool is free.
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const QByteArray content(6 * ServerLimits::kMaxUnwrittenBytes, 'p');
        const IncomingRequestPtr request = fixture.openSession(client, {{"held.bin", content, true}});
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore started;
        QSemaphore release;
        bool released = false;
        // If a check below returns early, the pool threads would stay blocked in acquire. The
        // guard is declared after the semaphores and the flag, so it runs while they still exist,
        // and the flag keeps it from releasing twice.
        auto unblock = qScopeGuard([&] {
            if (!released)
                release.release(threads);
        });
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                started.release();
                release.acquire();
            });
        // Waits until every task is running. Until then a pool thread could still be free to
        // write, and the pause would not be forced.
        QVERIFY(started.tryAcquire(threads, 5000));

        QVERIFY(client.connectToServer());
        client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/held.bin", content.size());
        client.sendRaw(content);
        const auto taken = [&] { return fixture.server->session(request->transferId)->bytesReceived; };
        QTRY_VERIFY(taken() > ServerLimits::kMaxUnwrittenBytes);
        // Keeps the event loop running after the bound is passed, so a server that went on reading
        // would take in more of the body before the count is sampled.
        QTest::qWait(300);
        const qint64 held = taken();
        released = true;
        release.release(threads);
        // The count may pass the bound by a margin: one write block and one socket read are
        // allowed on top. The body is six times the bound, so a server that buffered everything
        // would clearly exceed this.
        QVERIFY2(held <= ServerLimits::kMaxUnwrittenBytes + ServerLimits::kWriteBlock + ServerLimits::kSocketReadChunk,
                 QByteArray::number(held).constData());
        QCOMPARE(client.readResponse()->status, 200);
        QVERIFY(readFile(QDir(fixture.saveFolder()).filePath("held.bin")) == content);
    }

    void diskFullWhileWritingRollsBack() {
        // The free-space check is skipped (the channel fails), so the volume fills up mid-file.
        ServerFixture fixture;
        QVERIFY(QDir().mkpath(fixture.saveFolder()));
        // The volume is mounted on the save folder itself, which is why the folder is created
        // first. A non-zero result also covers a mount program that cannot be started.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", fixture.saveFolder()}) != 0)
            return skipOrFailInCi("cannot mount a tmpfs here (needs root)");
        TestHttpsClient client(fixture.port());
        const QByteArray content(6 * 1024 * 1024, 'f');
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"small.txt", "ok", true}, {"big.bin", content, true}});
        // Stored before the volume fills up, so the rollback has a finished file to remove as well
        // as the partial one.
        QCOMPARE(fixture.upload(client, request->transferId, "small.txt", "ok")->status, 200);
        const auto response = fixture.upload(client, request->transferId, "big.bin", content);
        // The listing has to be taken before unmounting, since the files vanish with the volume.
        // The comparisons come after it, so that a mismatch there does not leave the mount behind.
        const QStringList left = fixture.saveFolderEntries();
        QProcess::execute("umount", {fixture.saveFolder()});
        QCOMPARE(statusAndBody(response), QByteArray("507 {\"error\":\"insufficient_storage\"}"));
        QCOMPARE(left, QStringList{});
        QVERIFY(!fixture.server->session(request->transferId));
    }

    void refusalsThatKeepTheSessionOpen_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("expected");
        // Names are matched exactly: the manifest holds a.txt, and A.TXT is a different file.
        QTest::newRow("other case") << QByteArray("A.TXT")
                                    << QByteArray("400 {\"error\":\"file_not_in_approved_manifest\"}");
        QTest::newRow("malformed escape")
            << QByteArray("a%zz.txt") << QByteArray("400 {\"error\":\"file_not_in_approved_manifest\"}");
        // C0 AF is an overlong form of the slash, which UTF-8 forbids. The decoded name must be
        // refused, not read leniently as a path separator.
        QTest::newRow("escape not utf-8")
            << QByteArray("a%C0%AF.txt") << QByteArray("400 {\"error\":\"file_not_in_approved_manifest\"}");
        // Decodes to ../../a.txt. The whole decoded name is looked up in the manifest, so it must
        // not be reduced to its last part, which would match a.txt.
        QTest::newRow("path traversal") << QByteArray("..%2F..%2Fa.txt")
                                        << QByteArray("400 {\"error\":\"file_not_in_approved_manifest\"}");
        QTest::newRow("empty name") << QByteArray("")
                                    << QByteArray("400 {\"error\":\"file_not_in_approved_manifest\"}");
    }

    void refusalsThatKeepTheSessionOpen() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, expected);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(client, {{"a.txt", "abc", true}});
        QCOMPARE(statusAndBody(fixture.upload(client, request->transferId, target, "abc")), expected);
        QVERIFY(fixture.server->session(request->transferId));
        // The correct upload still succeeds, which shows that the refusal neither ended the
        // session nor left a.txt marked as in progress.
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "abc")->status, 200);
    }

    void unknownTransferAndOtherSender() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const auto unknown = fixture.upload(client, "nope", "a.txt", "abc");
        QCOMPARE(statusAndBody(unknown), QByteArray("404 {\"error\":\"Transfer not found or cancelled\"}"));
        // This reply looks like JSON but is not labelled as such, and the test pins that down: a
        // client cannot rely on the content type here.
        QVERIFY(!unknown->header("Content-Type").contains("json"));

        const IncomingRequestPtr request = fixture.openSession(client, {{"a.txt", "abc", true}});
        // The same valid transfer id and file name, but from another loopback address. Knowing the
        // id is not enough, because the session is tied to the sender that opened it.
        TestHttpsClient stranger(fixture.port(), "127.0.0.2");
        QCOMPARE(statusAndBody(fixture.upload(stranger, request->transferId, "a.txt", "abc")),
                 QByteArray("403 {\"error\":\"transfer_sender_mismatch\"}"));
        QVERIFY(fixture.server->session(request->transferId));
    }

    void declaredLengthMismatch() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"a.txt", "abc", true}, {"b.txt", "defg", true}});
        const QString id = request->transferId;
        // First file: refused, but nothing is stored yet, so the session stays.
        QCOMPARE(statusAndBody(fixture.upload(client, id, "a.txt", "abcd")),
                 QByteArray("400 {\"error\":\"file_size_mismatch\"}"));
        QVERIFY(fixture.server->session(id));
        QCOMPARE(fixture.upload(client, id, "a.txt", "abc")->status, 200);
        // While a transfer is open its journal lies next to the stored files. It is what a later
        // start uses to clean up after an interruption.
        QCOMPARE(fixture.saveFolderEntries(), (QStringList{".lumadrop-" + id + ".journal", "a.txt"}));
        // After a stored file the same mistake rolls the transfer back, stored file included.
        QCOMPARE(fixture.upload(client, id, "b.txt", "de")->status, 400);
        QCOMPARE(fixture.saveFolderEntries(), QStringList{});
        // The rollback also ended the session, so even a correct retry of b.txt finds nothing.
        QCOMPARE(fixture.upload(client, id, "b.txt", "defg")->status, 404);
    }

    // Unlike a wrong declared length on the first file, a wrong count of received bytes ends the
    // session even though nothing was stored before. Both directions are tried, one byte too many
    // and one too few.
    void bodyLongerOrShorterThanTheManifest() {
        for (const QByteArray& body : {QByteArray("abcd"), QByteArray("ab")}) {
            ServerFixture fixture;
            TestHttpsClient client(fixture.port());
            const IncomingRequestPtr request = fixture.openSession(client, {{"a.txt", "abc", true}});
            // Chunked, so the length is only known from the bytes themselves.
            QVERIFY(client.connectToServer());
            client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/a.txt", -1,
                            {{"Transfer-Encoding", "chunked"}});
            // A chunk is its size in hexadecimal, the data and a line end, and a chunk of size
            // zero closes the body. For abcd that is 4, abcd, 0.
            client.sendRaw(QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
            QCOMPARE(statusAndBody(client.readResponse()), QByteArray("400 {\"error\":\"file_size_mismatch\"}"));
            QVERIFY(!fixture.server->session(request->transferId));
            QCOMPARE(fixture.saveFolderEntries(), QStringList{});
        }
    }

    void checksumMismatchRollsBack() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"ok.txt", "fine", true}, {"bad.txt", "good", true}});
        QCOMPARE(fixture.upload(client, request->transferId, "ok.txt", "fine")->status, 200);
        // evil has the same four bytes in length as good, so the size check passes and only the
        // digest can reject it.
        QCOMPARE(statusAndBody(fixture.upload(client, request->transferId, "bad.txt", "evil")),
                 QByteArray("422 {\"error\":\"file_checksum_mismatch\"}"));
        QCOMPARE(fixture.saveFolderEntries(), QStringList{});
        QVERIFY(!fixture.server->session(request->transferId));
    }

    void upperCaseDigestMatches() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        Json files = ServerFixture::manifest({{"a.txt", "abc", true}});
        // Hex digests may be written in either case, so the comparison has to ignore it. The
        // session is opened by hand below because the manifest must be altered before it is signed
        // and sent.
        files[0]["sha256"] = QString::fromStdString(files[0]["sha256"].get<std::string>()).toUpper().toStdString();
        Json request = Json::object();
        request["files"] = files;
        const auto admitted = client.request("POST", "/transfer/request", fixture.signedBody(request));
        const IncomingRequestPtr incoming = fixture.server->pendingRequest(
            QString::fromStdString(Json::parse(admitted->body.toStdString())["transferId"]));
        // Accepting and registering are separate steps: the request is approved first, then the
        // server is told to open a session for it. Uploads are sent only after both.
        incoming->accept();
        QVERIFY(fixture.server->registerAcceptedTransfer(incoming));
        QCOMPARE(fixture.upload(client, incoming->transferId, "a.txt", "abc")->status, 200);
    }

    // Two sessions are open at once and share a save folder. A name is taken if a file of that
    // name exists, whether it came from the user or from the other transfer, and a number is then
    // added before the extension.
    void uniqueNamesAcrossTransfersAndExistingFiles() {
        ServerFixture fixture;
        QDir().mkpath(fixture.saveFolder());
        writeFile(QDir(fixture.saveFolder()).filePath("report.pdf"), "older");
        TestHttpsClient one(fixture.port());
        TestHttpsClient two(fixture.port());
        const IncomingRequestPtr first =
            fixture.openSession(one, {{"report.pdf", "first", true}, {"a..b.txt", "x", true}});
        const IncomingRequestPtr second =
            fixture.openSession(two, {{"report.pdf", "second", true}, {".env", "y", true}});
        QCOMPARE(fixture.upload(one, first->transferId, "report.pdf", "first")->status, 200);
        QCOMPARE(fixture.upload(two, second->transferId, "report.pdf", "second")->status, 200);
        QCOMPARE(fixture.upload(one, first->transferId, "a..b.txt", "x")->status, 200);
        // Created after the session was accepted but before the upload, so a check made only at
        // acceptance would miss it.
        writeFile(QDir(fixture.saveFolder()).filePath(".env"), "mine");
        QCOMPARE(fixture.upload(two, second->transferId, ".env", "y")->status, 200);
        const QDir folder(fixture.saveFolder());
        QCOMPARE(readFile(folder.filePath("report.pdf")), QByteArray("older"));
        // report.pdf belongs to the user, so the first upload becomes report (1).pdf and the
        // second, finding both, report (2).pdf.
        QCOMPARE(readFile(folder.filePath("report (1).pdf")), QByteArray("first"));
        QCOMPARE(readFile(folder.filePath("report (2).pdf")), QByteArray("second"));
        QCOMPARE(readFile(folder.filePath("ab.txt")), QByteArray("x"));
        // The split is at the last dot, so .env has an empty base and the extension .env. Adding
        // the number to the base gives a name that starts with a space.
        QCOMPARE(readFile(folder.filePath(" (1).env")), QByteArray("y"));
        QCOMPARE(readFile(folder.filePath(".env")), QByteArray("mine"));
    }

    void aFileAppearingAtTheReservedNameIsNeverReplaced() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const QByteArray content(2 * 1024 * 1024, 'n');
        const IncomingRequestPtr request = fixture.openSession(client, {{"clash.bin", content, true}});
        // Once the upload is streaming (its name reserved), another program creates the same name.
        const QString clash = QDir(fixture.saveFolder()).filePath("clash.bin");
        // Progress signals arrive while upload is waiting for its reply, which is what lets the
        // other file appear in the middle of the transfer. The slot refers to a local variable and
        // has to be disconnected before the test ends.
        QMetaObject::Connection once =
            connect(fixture.server.get(), &WinLocalServerService::receiveProgress, this, [&] {
                if (!QFile::exists(clash))
                    writeFile(clash, "someone else's");
            });
        QCOMPARE(fixture.upload(client, request->transferId, "clash.bin", content)->status, 200);
        disconnect(once);
        QCOMPARE(readFile(clash), QByteArray("someone else's"));
        // The file ends up under the next free name, although clash.bin was still free when the
        // upload began.
        QCOMPARE(readFile(QDir(fixture.saveFolder()).filePath("clash (1).bin")), content);
    }

    void concurrentUploadsOfOneTransfer() {
        ServerFixture fixture;
        TestHttpsClient first(fixture.port());
        TestHttpsClient second(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(first, {{"a.txt", "aaaa", true}, {"b.txt", "bbbb", true}});
        QVERIFY(first.connectToServer());
        first.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/a.txt", 4);
        first.sendRaw("aa");
        // Half of a.txt is on its way, and the server must have seen it before the second client
        // tries, or b.txt could be the one that gets in.
        QTRY_VERIFY(!fixture.server->session(request->transferId)->inProgressNames.isEmpty());
        QCOMPARE(statusAndBody(fixture.upload(second, request->transferId, "b.txt", "bbbb")),
                 QByteArray("409 {\"error\":\"another_file_is_in_progress\"}"));
        // The refused upload must not disturb the running one, which completes with its remaining
        // two bytes. After that b.txt is accepted on the same session.
        first.sendRaw("aa");
        QCOMPARE(first.readResponse()->status, 200);
        QCOMPARE(fixture.upload(second, request->transferId, "b.txt", "bbbb")->status, 200);
    }

    void cancelWhileUploadingRollsBack() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        TestHttpsClient control(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"done.txt", "done", true}, {"big.bin", QByteArray(100000, 'b'), true}});
        QCOMPARE(fixture.upload(client, request->transferId, "done.txt", "done")->status, 200);
        QVERIFY(client.connectToServer());
        client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/big.bin", 100000);
        client.sendRaw(QByteArray(1000, 'b'));
        QTRY_VERIFY(!fixture.server->session(request->transferId)->inProgressNames.isEmpty());
        // The cancel comes over its own connection, because the first one is still in the middle
        // of a request body.
        QCOMPARE(control.request("POST", "/transfer/cancel/" + request->transferId.toLatin1())->status, 200);
        client.sendRaw(QByteArray(1000, 'b'));
        // The interrupted upload is answered although only 2000 of its 100000 bytes were sent, and
        // done.txt is removed along with the partial file.
        QCOMPARE(statusAndBody(client.readResponse()), kCancelled);
        QCOMPARE(fixture.saveFolderEntries(), QStringList{});
    }

    void vanishedOrStalledSenderFailsTheTransfer() {
        ServerFixture fixture;
        {
            TestHttpsClient client(fixture.port());
            const IncomingRequestPtr request =
                fixture.openSession(client, {{"done.txt", "done", true}, {"big.bin", QByteArray(100000, 'b'), true}});
            QCOMPARE(fixture.upload(client, request->transferId, "done.txt", "done")->status, 200);
            client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/big.bin", 100000);
            client.sendRaw(QByteArray(5000, 'b'));
            QTRY_VERIFY(fixture.saveFolderEntries().filter(".part").size() == 1); // the part file appeared
            client.socket().abort();
            QTRY_VERIFY(!fixture.server->session(request->transferId));
            // Polled as well, since the session may be gone a little before the files are.
            QTRY_COMPARE(fixture.saveFolderEntries(), QStringList{});
        }
        TestHttpsClient stalled(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(stalled, {{"big.bin", QByteArray(100000, 'b'), true}});
        stalled.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/big.bin", 100000);
        stalled.sendRaw(QByteArray(5000, 'b'));
        QTRY_COMPARE(fixture.saveFolderEntries().filter(".part").size(), 1);
        // Long before the body's idle time-out, the minimum rate ends it.
        fixture.clock.advance(ServerLimits::kUploadRateWindow - 1s);
        QVERIFY(fixture.server->session(request->transferId));
        fixture.clock.advance(1s);
        QTRY_VERIFY(!fixture.server->session(request->transferId));
        QCOMPARE(fixture.saveFolderEntries(), QStringList{});
        // The server closes the connection itself instead of waiting for the other 95000 bytes.
        QVERIFY(stalled.waitForDisconnected());
    }

    void freeSpaceMarginAtItsBoundary() {
        for (const qint64 extra : {999, 1000}) {
            ServerFixture fixture;
            // 67108864 is 64 MiB, the space that must remain after the file is stored. With a file
            // of 1000 bytes, 999 extra is one byte short and is refused, and exactly 1000 is
            // enough.
            fixture.freeBytes = 67108864 + extra;
            TestHttpsClient client(fixture.port());
            const IncomingRequestPtr request = fixture.openSession(client, {{"k.bin", QByteArray(1000, 'k'), true}});
            const auto response = fixture.upload(client, request->transferId, "k.bin", QByteArray(1000, 'k'));
            if (extra == 999) {
                QCOMPARE(statusAndBody(response), QByteArray("507 {\"error\":\"insufficient_storage\"}"));
                QVERIFY(!fixture.server->session(request->transferId));
            } else {
                QCOMPARE(response->status, 200);
            }
            // Exactly one query per upload, and it asks about the save folder.
            QCOMPARE(fixture.queriedPaths, QStringList{fixture.saveFolder()});
        }
    }

    void unknownFreeSpaceSkipsTheCheck() {
        // The free-space check is advisory: when the amount cannot be learned, the upload goes
        // ahead, and a volume that is really full shows up later as a failed write.
        ServerFixture refused; // the channel answers with an error
        TestHttpsClient client(refused.port());
        IncomingRequestPtr request = refused.openSession(client, {{"a.txt", "abc", true}});
        QCOMPARE(refused.upload(client, request->transferId, "a.txt", "abc")->status, 200);

        ServerFixture missing(false); // no channel at all
        TestHttpsClient other(missing.port());
        request = missing.openSession(other, {{"a.txt", "abc", true}});
        QCOMPARE(missing.upload(other, request->transferId, "a.txt", "abc")->status, 200);
    }

    // A receiver that goes away mid-transfer (destroyed without stopping, as in a crash) leaves its
    // journal; the next start removes what the transfer stored and nothing else.
    void startUpUndoesWhatAnInterruptedTransferLeft() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const QByteArray big(100000, 'b');
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"a.txt", "one", true}, {"big.bin", big, true}});
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "one")->status, 200);
        client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/big.bin", big.size());
        client.sendRaw(big.left(5000));
        QTRY_COMPARE(fixture.saveFolderEntries().filter(".part").size(), 1);
        const QDir folder(fixture.saveFolder());
        // Three entries that resemble the server's own: a part file with another id, a file with
        // only the prefix, and a link named like a part file. Clean-up by name pattern would
        // delete some of them, so it must follow the journal.
        writeFile(folder.filePath(".lumadrop-x-0.part"), "the user's");
        writeFile(folder.filePath(".lumadrop-notes.txt"), "keep");
        QVERIFY(QFile::link(folder.filePath(".lumadrop-notes.txt"), folder.filePath(".lumadrop-link-0.part")));
        fixture.server.reset();
        QCOMPARE(fixture.saveFolderEntries().size(), 3 + 3); // a.txt, the part file and the journal stay

        // The new server takes the same save folder from the fixture, which is how it finds the
        // journal. Port 0 lets the system pick a free one.
        fixture.server = std::make_unique<WinLocalServerService>(
            fixture.clock, *fixture.identity, *fixture.saveDirectory, *fixture.capacity,
            WinLocalServerService::Options{QHostAddress::LocalHost, 0});
        fixture.server->start();
        // Gone are a.txt, the part file and the journal. The link survives, and so does the file
        // it points to.
        QCOMPARE(fixture.saveFolderEntries(),
                 (QStringList{".lumadrop-link-0.part", ".lumadrop-notes.txt", ".lumadrop-x-0.part"}));
    }

    void rollbackKeepsAStoredFileTheUserChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("left");
        // With no change the rollback deletes the file, and readFile reports its absence as
        // <missing>.
        QTest::newRow("untouched") << "" << QByteArray("<missing>");
        QTest::newRow("replaced by a new file") << "replace" << QByteArray("saved by the user");
        // Append keeps the same file on disk, so a check of file identity alone would take it for
        // the server's own. The replacement row is the other half: there the identity changes.
        QTest::newRow("edited in place") << "edit" << QByteArray("one, edited");
    }

    void rollbackKeepsAStoredFileTheUserChanged() {
        QFETCH(QString, change);
        QFETCH(QByteArray, left);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"a.txt", "one", true}, {"b.txt", "two", true}});
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "one")->status, 200);
        const QString stored = QDir(fixture.saveFolder()).filePath("a.txt");
        if (change == "replace") {
            // As editors save: a new file renamed over the old one.
            writeFile(stored + ".tmp", "saved by the user");
            // QFile::rename refuses to overwrite an existing file, so the C function is used,
            // which replaces the target in one step.
            QVERIFY(::rename(QFile::encodeName(stored + ".tmp").constData(), QFile::encodeName(stored).constData()) ==
                    0);
        } else if (change == "edit") {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::Append));
            file.write(", edited");
        }
        // Same length as two but another content, so the digest check fails and starts the
        // rollback that this test is about.
        QCOMPARE(fixture.upload(client, request->transferId, "b.txt", "bad")->status, 422);
        QCOMPARE(readFile(stored), left);
        QCOMPARE(fixture.saveFolderEntries(), left == "<missing>" ? QStringList() : QStringList{"a.txt"});
    }

    // A local user who can write the save folder's parent swaps the folder for a link mid-transfer:
    // the transfer keeps going to the folder it opened, and its rollback touches nothing else.
    void saveFolderSwappedForALink() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request =
            fixture.openSession(client, {{"a.txt", "one", true}, {"b.txt", "two", true}, {"c.txt", "three", true}});
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "one")->status, 200);
        const QString real = fixture.dir.filePath("save-real");
        const QString elsewhere = fixture.dir.filePath("elsewhere");
        QVERIFY(QDir().rename(fixture.saveFolder(), real));
        QVERIFY(QDir().mkpath(elsewhere));
        // Carries the same name as the file already stored. A rollback that looked the path up
        // again would follow the link and delete this one.
        writeFile(elsewhere + "/a.txt", "theirs");
        QVERIFY(QFile::link(elsewhere, fixture.saveFolder()));

        QCOMPARE(fixture.upload(client, request->transferId, "b.txt", "two")->status, 200);
        QCOMPARE(readFile(real + "/b.txt"), QByteArray("two"));
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
        // thrEE matches three in length, so the failure is a digest mismatch, and it comes after
        // the folder was swapped.
        QCOMPARE(fixture.upload(client, request->transferId, "c.txt", "thrEE")->status, 422);
        QCOMPARE(readFile(elsewhere + "/a.txt"), QByteArray("theirs"));
        // Hidden entries are listed too, so the journal must be gone along with a.txt and b.txt.
        QCOMPARE(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    // The open part file is swapped for a link to another file: nothing is stored under the final
    // name, the other file is untouched, and the transfer fails instead of reporting success.
    void partFileSwappedForALink() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const QByteArray content(100000, 'p');
        const IncomingRequestPtr request = fixture.openSession(client, {{"a.bin", content, true}});
        client.sendHead("POST", "/transfer/send/" + request->transferId.toLatin1() + "/a.bin", content.size());
        client.sendRaw(content.left(5000));
        const QDir folder(fixture.saveFolder());
        const QString part = folder.filePath(".lumadrop-" + request->transferId + "-0.part");
        // The part file must exist before it can be swapped, and the server creates it only once
        // the body has begun to arrive.
        QTRY_VERIFY(QFile::exists(part));
        const QString outside = fixture.dir.filePath("outside.txt");
        writeFile(outside, "precious");
        // An open file follows its descriptor on Linux, not its name. The server keeps writing to
        // the moved file, while the old name now leads to outside.txt.
        QVERIFY(QFile::rename(part, fixture.dir.filePath("moved.part")));
        QVERIFY(QFile::link(outside, part));
        client.sendRaw(content.mid(5000));
        QCOMPARE(statusAndBody(client.readResponse()), QByteArray("500 {\"error\":\"file_receive_failed\"}"));
        QCOMPARE(readFile(outside), QByteArray("precious"));
        QVERIFY(!folder.exists("a.bin"));
        QVERIFY(!fixture.server->session(request->transferId));
    }

    void partFileIsNeverWrittenThroughALink() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(client, {{"a.txt", "abc", true}});
        QDir().mkpath(fixture.saveFolder());
        const QString outside = fixture.dir.filePath("outside.txt");
        writeFile(outside, "precious");
        const QString part = QDir(fixture.saveFolder()).filePath(".lumadrop-" + request->transferId + "-0.part");
        // Here the link is planted before the upload starts, under the name the part file will
        // get. Opening it in the ordinary way would write through it, yet the upload must still
        // succeed.
        QVERIFY(QFile::link(outside, part));
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "abc")->status, 200);
        QCOMPARE(readFile(outside), QByteArray("precious"));
        QCOMPARE(readFile(QDir(fixture.saveFolder()).filePath("a.txt")), QByteArray("abc"));
    }

    void fileNameSanitising_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "a.txt"
                               << "a.txt";
        // The pair of dots is dropped, and the single dot before the extension stays.
        QTest::newRow("dots removed") << "a..b.txt"
                                      << "ab.txt";
        // Both kinds of slash separate folders, and only the last part is kept.
        QTest::newRow("path parts") << "x/y\\z.txt"
                                    << "z.txt";
        // Each forbidden character becomes one underscore, so the length does not change.
        QTest::newRow("forbidden") << "a:b*c?.txt"
                                   << "a_b_c_.txt";
        QTest::newRow("control") << QString("a\tb") << "a_b";
        // Nothing is left of such a name, so callers of sanitizeFileName have to expect an empty
        // result.
        QTest::newRow("only dots") << ".."
                                   << "";
    }

    void fileNameSanitising() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QCOMPARE(FileReceiveUpload::sanitizeFileName(name), stored);
    }

    void storageChannelHandler_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "getAvailableBytes" << QVariant(QByteArray()) << "INVALID_PATH"
                               << "A storage path is required";
        QTest::newRow("number") << "getAvailableBytes" << QVariant(42) << "INVALID_PATH"
                                << "A storage path is required";
        QTest::newRow("absent") << "getAvailableBytes" << QVariant() << "INVALID_PATH"
                                << "A storage path is required";
        // The byte FF never occurs in UTF-8, so this path fails the encoding check before any
        // volume is queried.
        QTest::newRow("bad utf-8") << "getAvailableBytes" << QVariant(QByteArray("/tmp/\xFF")) << "INVALID_PATH"
                                   << "The storage path is not valid UTF-8";
        QTest::newRow("missing folder") << "getAvailableBytes" << QVariant(QByteArray("/nonexistent/lumadrop"))
                                        << "STORAGE_QUERY_FAILED"
                                        << "Windows could not query the destination volume";
        // An empty code stands for success in this table, and the text not implemented stands for
        // a result kind; neither is an error code the handler returns.
        QTest::newRow("ok") << "getAvailableBytes" << QVariant(QByteArray("/tmp")) << ""
                            << "";
        QTest::newRow("other method") << "getTotalBytes" << QVariant(QByteArray("/tmp")) << "not implemented"
                                      << "";
    }

    void storageChannelHandler() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QString, code);
        QFETCH(QString, message);
        MethodChannelRegistry registry;
        StorageChannelHandler::install(registry);
        std::optional<MethodCallResult> result;
        registry.invoke("com.orvane.lumadrop/storage", method, argument, [&](MethodCallResult r) { result = r; });
        // Checked straight after invoke with no events processed, so the handler has to answer
        // before invoke returns.
        QVERIFY(result);
        if (code == "not implemented") {
            QCOMPARE(result->kind, MethodCallResult::Kind::NotImplemented);
        } else if (code.isEmpty()) {
            QCOMPARE(result->kind, MethodCallResult::Kind::Success);
            QVERIFY(result->value.toLongLong() > 0);
        } else {
            QCOMPARE(result->kind, MethodCallResult::Kind::Error);
            QCOMPARE(result->code, code);
            QCOMPARE(result->message, message);
        }
    }

    void freeSpaceThroughTheRealChannelOnASmallVolume() {
        // A 4 MiB tmpfs: far below the 64 MiB margin, so any upload is refused by the real query.
        QTemporaryDir mount;
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mount.path()}) != 0)
            return skipOrFailInCi("cannot mount a tmpfs here (needs root)");
        ServerFixture fixture(false);
        StorageChannelHandler::install(fixture.channels);
        // Set before the session is opened, so that the save folder lies on the small volume. The
        // folder save does not exist there at this point.
        fixture.preferences.setString(ReceiveSaveDirectory::kPreferenceKey, mount.filePath("save"));
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request = fixture.openSession(client, {{"a.txt", "abc", true}});
        QCOMPARE(fixture.upload(client, request->transferId, "a.txt", "abc")->status, 507);
        // The volume has to be unmounted before mount goes out of scope, because its destructor
        // removes the directory and a mount point in use cannot be removed.
        QProcess::execute("umount", {mount.path()});
    }
};

QTEST_GUILESS_MAIN(TestReceive)
#include "tst_receive.moc"
