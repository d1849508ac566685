#include "ServerFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;

namespace {

Json treeFile(const QString& path, const QByteArray& content) {
    return Json{{"name", path.mid(path.lastIndexOf(u'/') + 1).toStdString()},
                {"size", content.size()},
                {"type", "text/plain"},
                {"sha256", QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()},
                {"path", path.toStdString()}};
}

QByteArray page(const Json& files, const Json& folders = Json::array()) {
    return QByteArray::fromStdString(Json{{"files", files}, {"folders", folders}}.dump());
}

QByteArray encodedPath(const QString& path) { return QUrl::toPercentEncoding(path); }

} // namespace

class TestTreeReceive : public QObject {
    Q_OBJECT

    // Admits a tree request with these members besides the sender's, accepts it and opens its session.
    IncomingRequestPtr openTree(ServerFixture& fixture, TestHttpsClient& client, Json members) {
        members["senderName"] = "Sender";
        members["features"] = Json::array({"folders"});
        const auto answer = client.request("POST", "/transfer/request", fixture.signedBody(members));
        if (!answer || answer->status != 200)
            return nullptr;
        const Json body = Json::parse(answer->body.toStdString());
        if (body.value("features", Json()) != Json::array({"folders"}))
            return nullptr;
        IncomingRequestPtr request =
            fixture.server->pendingRequest(QString::fromStdString(body["transferId"].get<std::string>()));
        request->accept();
        fixture.server->registerAcceptedTransfer(request);
        return request;
    }

    QByteArray poll(TestHttpsClient& client, const IncomingRequestPtr& request) {
        return client.request("GET", "/transfer/result/" + request->transferId.toLatin1())->body;
    }
    // The first answer that is not "checking" (the decision, delivered once).
    QByteArray decision(TestHttpsClient& client, const IncomingRequestPtr& request) {
        QByteArray answer;
        QDeadlineTimer deadline(10000);
        do {
            answer = poll(client, request);
            if (!answer.contains("checking"))
                break;
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return answer;
    }

private Q_SLOTS:
    // A long tree's later pages must be exactly what the signed request announced, arrive in order and obey
    // the same rules as its first page; anything else ends the transfer before a file is written.
    void laterPages_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray good = page(Json::array({treeFile("T/b/b.txt", "bee")}), Json::array({"T/empty"}));
        QTest::newRow("as announced") << good << 1 << 200 << QByteArray(R"({"received":true})");
        QTest::newRow("out of order") << good << 2 << 409 << QByteArray(R"({"error":"unexpected_page"})");
        QTest::newRow("other content") << page(Json::array({treeFile("T/b/b.txt", "wasp")}), Json::array({"T/empty"}))
                                       << 1 << 400 << QByteArray(R"({"error":"manifest_mismatch"})");
        QTest::newRow("path of the first page")
            << page(Json::array({treeFile("t/A.TXT", "bee")}), Json::array({"T/empty"})) << 1 << 400
            << QByteArray(R"({"error":"duplicate_path"})");
        QTest::newRow("hostile path") << page(Json::array({treeFile("T/../b.txt", "bee")})) << 1 << 400
                                      << QByteArray(R"({"error":"invalid_path"})");
    }

    void laterPages() {
        QFETCH(QByteArray, second);
        QFETCH(int, number);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        // What the sender announces: two files and two folders in all, in two pages.
        const QByteArray announced = page(Json::array({treeFile("T/b/b.txt", "bee")}), Json::array({"T/empty"}));
        const IncomingRequestPtr request =
            openTree(fixture, client,
                     Json{{"files", Json::array({treeFile("T/a.txt", "ant")})},
                          {"folders", Json::array({"T"})},
                          {"pages", 2},
                          {"total", {{"files", 2}, {"folders", 2}, {"bytes", 6}}},
                          {"pagesSha256",
                           QCryptographicHash::hash(announced, QCryptographicHash::Sha256).toHex().toStdString()}});
        QVERIFY(request);
        QCOMPARE(request->fileCount(), 2);
        QCOMPARE(request->totalSize(), 6);
        QCOMPARE(poll(client, request), QByteArray(R"({"status":"pending","checking":true,"page":1})"));
        // Nothing of the tree may arrive before its manifest is whole.
        QCOMPARE(fixture.upload(client, request->transferId, encodedPath("T/a.txt"), "ant")->status, 409);

        const auto sent = client.request(
            "POST", "/transfer/manifest/" + request->transferId.toLatin1() + '/' + QByteArray::number(number), second);
        QCOMPARE(sent->status, status);
        QCOMPARE(sent->body, answer);
        if (status == 409)
            return;
        if (status == 400) {
            QCOMPARE(poll(client, request), QByteArray(R"({"status":"declined"})"));
            QCOMPARE(fixture.saveFolderEntries(), QStringList());
            return;
        }
        QCOMPARE(decision(client, request), QByteArray(R"({"status":"accepted","present":[]})"));
        QCOMPARE(fixture.upload(client, request->transferId, encodedPath("T/a.txt"), "ant")->status, 200);
        QCOMPARE(fixture.upload(client, request->transferId, encodedPath("T/b/b.txt"), "bee")->status, 200);
        QVERIFY(QDir(fixture.saveFolder() + "/T/empty").exists());
        QFile stored(fixture.saveFolder() + "/T/b/b.txt");
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("bee"));
    }

    // Small files in one body: each is checked and named on its own; one bad file names itself and undoes the
    // transfer, folders it made included.
    void batchChecksEveryFile_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("whole") << QByteArray("antbeecow") << QByteArray("0-2") << 200
                               << QByteArray(R"({"received":true,"bytes":9})");
        QTest::newRow("second corrupted") << QByteArray("antbeXcow") << QByteArray("0-2") << 422
                                          << QByteArray(R"({"error":"file_checksum_mismatch","path":"T/sub/b.txt"})");
        QTest::newRow("short") << QByteArray("antbeeco") << QByteArray("0-2") << 400
                               << QByteArray(R"({"error":"file_size_mismatch"})");
        QTest::newRow("past the manifest")
            << QByteArray("antbeecow") << QByteArray("1-3") << 400 << QByteArray(R"({"error":"invalid_batch"})");
    }

    void batchChecksEveryFile() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        const IncomingRequestPtr request =
            openTree(fixture, client,
                     Json{{"files", Json::array({treeFile("T/a.txt", "ant"), treeFile("T/sub/b.txt", "bee"),
                                                 treeFile("T/sub/c.txt", "cow")})},
                          {"folders", Json::array({"T", "T/sub"})}});
        QVERIFY(request);
        QCOMPARE(decision(client, request), QByteArray(R"({"status":"accepted","present":[]})"));
        // A body sent short has no Content-Length to give it away before it ends.
        const auto sent = client.request("POST", "/transfer/batch/" + request->transferId.toLatin1() + '/' + range,
                                         body, {{"Content-Type", "application/octet-stream"}});
        QCOMPARE(sent->status, status);
        QCOMPARE(sent->body, answer);
        if (status == 200) {
            QFile stored(fixture.saveFolder() + "/T/sub/c.txt");
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), QByteArray("cow"));
        } else if (status == 422) {
            QCOMPARE(fixture.saveFolderEntries(), QStringList());
        }
    }

    // A link where the tree goes never leads out of the save folder: planted before the transfer (the tree
    // then goes beside it), or swapped in for a folder of the tree while it arrives (the transfer keeps
    // writing where it began, or fails).
    void linksLeadNowhere() {
        ServerFixture fixture;
        TestHttpsClient client(fixture.port());
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(fixture.saveFolder()));
        QVERIFY(QFile::link(outside.path(), fixture.saveFolder() + "/T"));
        const IncomingRequestPtr request =
            openTree(fixture, client,
                     Json{{"files", Json::array({treeFile("T/sub/a.txt", "ant"), treeFile("T/sub/b.txt", "bee")})},
                          {"folders", Json::array({"T", "T/sub"})}});
        QVERIFY(request);
        QCOMPARE(decision(client, request), QByteArray(R"({"status":"accepted","present":[]})"));
        QCOMPARE(fixture.upload(client, request->transferId, encodedPath("T/sub/a.txt"), "ant")->status, 200);
        QVERIFY(QFile::exists(fixture.saveFolder() + "/T (2)/sub/a.txt"));

        // The folder the next file goes to becomes a link to the outside.
        QVERIFY(QDir(fixture.saveFolder() + "/T (2)").rename("sub", "sub-moved"));
        QVERIFY(QFile::link(outside.path(), fixture.saveFolder() + "/T (2)/sub"));
        fixture.upload(client, request->transferId, encodedPath("T/sub/b.txt"), "bee");
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTreeReceive)
#include "tst_treereceive.moc"
