#include "receive/TransferRequestDecoder.h"

#include <QtTest>

using namespace lumadrop;

namespace {

const char* kFiles = R"("files":[{"name":"a.txt","size":5}])";

QByteArray withFiles(const QByteArray& members) {
    return "{" + QByteArray(kFiles) + (members.isEmpty() ? "" : ",") + members + "}";
}

} // namespace

class TestRequestDecoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hasProof");
        QTest::newRow("not json") << QByteArray("not json") << "invalid_request_json" << false;
        QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xC0\xAF\"}") << "invalid_request_json" << false;
        QTest::newRow("array") << QByteArray("[1]") << "invalid_request_shape" << false;
        QTest::newRow("string") << QByteArray("\"x\"") << "invalid_request_shape" << false;
        QTest::newRow("no auth") << QByteArray("{}") << "" << false;
        QTest::newRow("auth object") << QByteArray(R"({"auth":{"v":1}})") << "" << true;
        // Not an object: no proof, and the member still leaves the signed copy.
        QTest::newRow("auth string") << QByteArray(R"({"auth":"x"})") << "" << false;
    }

    void envelope() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, hasProof);
        const Result<TransferRequestDecoder::Envelope> decoded = TransferRequestDecoder::envelope(body);
        QCOMPARE(decoded.ok() ? QString() : decoded.error().code, error);
        if (decoded.ok()) {
            QCOMPARE(decoded->proof.has_value(), hasProof);
            QVERIFY(!decoded->request.contains("auth"));
        }
    }

    void fields_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("kind");
        auto ok = [](const char* tag, const QByteArray& members, const QString& name, int colour,
                     const QString& kind = {}) {
            QTest::newRow(tag) << withFiles(members) << "" << name << colour << kind;
        };
        auto refused = [](const char* tag, const QByteArray& body, const char* error) {
            QTest::newRow(tag) << body << error << "" << 0 << "";
        };
        ok("defaults", "", "Unknown", 0);
        ok("nulls", R"("senderName":null,"senderColor":null,"transferKind":null,"folderName":null)", "Unknown", 0);
        ok("folder", R"("senderName":"B","senderColor":2,"transferKind":"folder","folderName":"x")", "B", 2, "folder");
        ok("clamped high", R"("senderColor":7)", "Unknown", 3);
        ok("clamped low", R"("senderColor":-2)", "Unknown", 0);
        ok("huge colour", R"("senderColor":18446744073709551615)", "Unknown", 3);
        ok("controls only", R"("senderName":"  \u0007\t \u007f ")", "Unknown", 0);
        ok("inner control removed", R"("senderName":" A\nB ")", "AB", 0);
        ok("80 letters", "\"senderName\":\"" + QByteArray(80, 'x') + "\"", QString(50, 'x'), 0);
        // 49 letters then an emoji: the pair would straddle the cut, so it goes whole.
        ok("surrogate at cut", "\"senderName\":\"" + QByteArray(49, 'x') + "\xF0\x9F\x98\x80yy\"", QString(49, 'x'), 0);
        refused("name number", withFiles(R"("senderName":5)"), "invalid_request_shape");
        refused("colour string", withFiles(R"("senderColor":"2")"), "invalid_request_shape");
        refused("colour fraction", withFiles(R"("senderColor":1.5)"), "invalid_request_shape");
        refused("kind object", withFiles(R"("transferKind":{})"), "invalid_request_shape");
        refused("folder list", withFiles(R"("folderName":[])"), "invalid_request_shape");
        refused("no files", "{}", "files_required");
        refused("bad manifest", R"({"files":[{"name":"a:b","size":1}]})", "invalid_file_name");
        // Members are checked in order: the name before the manifest, the manifest before the kind.
        refused("name before manifest", R"({"senderName":1,"files":[]})", "invalid_request_shape");
        refused("manifest before kind", R"({"transferKind":1,"files":[]})", "files_required");
    }

    void fields() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, name);
        QFETCH(int, colour);
        QFETCH(QString, kind);
        const Result<TransferRequestDecoder::Fields> decoded =
            TransferRequestDecoder::fields(TransferRequestDecoder::envelope(body)->request);
        QCOMPARE(decoded.ok() ? QString() : decoded.error().code, error);
        if (!decoded.ok())
            return;
        QCOMPARE(decoded->senderName, name);
        QCOMPARE(decoded->senderColor, colour);
        QCOMPARE(decoded->transferKind.value_or(QString()), kind);
        QCOMPARE(decoded->files.size(), 1);
        QCOMPARE(decoded->files[0].name, QString("a.txt"));
    }
};

QTEST_GUILESS_MAIN(TestRequestDecoding)
#include "tst_requestdecoding.moc"
