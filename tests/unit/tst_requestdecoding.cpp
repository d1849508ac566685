/*
 * Feeds JSON request bodies to TransferRequestDecoder and compares the error code, or the decoded
 * values, with the row's expectation. Decoding takes two steps: envelope() parses the body and
 * separates the auth member from the rest, then fields() reads sender, kind, files and folders
 * from that remaining request. An empty error column means the body must be accepted. Folder paths
 * are tested both with the "folders" feature announced and without it.
 */
#include "receive/TransferRequestDecoder.h"

#include <QtTest>

using namespace lumadrop;

namespace {

// One valid entry, so a refused row built on it can fail only through the members added after it.
const char* kFiles = R"("files":[{"name":"a.txt","size":5}])";

// Adds the comma only when there are further members, since JSON allows no trailing comma.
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
        // C0 AF is an overlong encoding, which UTF-8 forbids, so the body counts as unreadable
        // JSON and not as a wrong shape.
        QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xC0\xAF\"}") << "invalid_request_json" << false;
        QTest::newRow("array") << QByteArray("[1]") << "invalid_request_shape" << false;
        // Valid JSON, but the top level must be an object, hence the shape error.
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
        // A null QString equals an empty one, so success matches the "" in the error column.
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
        // Accepted rows: the members are wrapped together with the valid file list, and kind stays
        // empty when none is expected.
        auto ok = [](const char* tag, const QByteArray& members, const QString& name, int colour,
                     const QString& kind = {}) {
            QTest::newRow(tag) << withFiles(members) << "" << name << colour << kind;
        };
        // Refused rows take the whole body, so they can leave out or spoil the file list. The last
        // three columns are fillers, because a row must supply every column; fields() returns
        // before looking at them.
        auto refused = [](const char* tag, const QByteArray& body, const char* error) {
            QTest::newRow(tag) << body << error << "" << 0 << "";
        };
        ok("defaults", "", "Unknown", 0);
        // An explicit null is treated like an absent member, not like a wrong type.
        ok("nulls", R"("senderName":null,"senderColor":null,"transferKind":null,"folderName":null)", "Unknown", 0);
        ok("folder", R"("senderName":"B","senderColor":2,"transferKind":"folder","folderName":"x")", "B", 2, "folder");
        ok("clamped high", R"("senderColor":7)", "Unknown", 3);
        ok("clamped low", R"("senderColor":-2)", "Unknown", 0);
        // This is 2^64 - 1. Wrapped into a signed integer it would be -1 and clamp to 0, so the
        // expected 3 shows that the size is handled before narrowing.
        ok("huge colour", R"("senderColor":18446744073709551615)", "Unknown", 3);
        // Nothing is left once blanks and control characters are gone, so the default name
        // applies.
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
        // Every body in fields_data is a JSON object, so the envelope is used without a check. A
        // row with malformed JSON belongs in envelope_data.
        const Result<TransferRequestDecoder::Fields> decoded =
            TransferRequestDecoder::fields(TransferRequestDecoder::envelope(body)->request);
        QCOMPARE(decoded.ok() ? QString() : decoded.error().code, error);
        if (!decoded.ok())
            return;
        QCOMPARE(decoded->senderName, name);
        QCOMPARE(decoded->senderColor, colour);
        // An absent kind is folded into an empty string to fit the column.
        QCOMPARE(decoded->transferKind.value_or(QString()), kind);
        QCOMPARE(decoded->files.size(), 1);
        QCOMPARE(decoded->files[0].name, QString("a.txt"));
    }

    // A request that carries folders: every hostile manifest is refused with its code before anything is
    // written; the tree's own shapes pass.
    void treeManifest_data() {
        QTest::addColumn<QByteArray>("files");
        QTest::addColumn<QByteArray>("folders");
        QTest::addColumn<QString>("error");
        // Path and name go into the JSON unescaped, so a row has to supply any JSON escaping
        // itself.
        const auto file = [](const QByteArray& path, const QByteArray& name) -> QByteArray {
            return "{\"name\":\"" + name + "\",\"size\":1,\"path\":\"" + path + "\"}";
        };
        const QByteArray ok = file("T/a.txt", "a.txt");
        // Three files share the name a.txt without clashing, because two are told apart by their
        // paths and the third is loose.
        QTest::newRow("tree") << "[" + ok + "," + file("T/sub/a.txt", "a.txt") + R"(,{"name":"a.txt","size":2}])"
                              << QByteArray(R"(["T","T/empty"])") << "";
        QTest::newRow("parent") << "[" + file("T/../a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("dot") << "[" + file("T/./a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("absolute") << "[" + file("/etc/a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("drive letter") << "[" + file("C:/a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("nul") << "[" + file("T/a\u0000b/a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        // Four backslashes in the source are two in the JSON and one in the decoded path.
        QTest::newRow("backslash") << "[" + file("T\\\\a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        // Windows reserves CON even with an extension, so con.d is refused as a folder name as
        // well.
        QTest::newRow("device name") << "[" + file("T/con.d/a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("empty component") << "[" + file("T//a.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        // The last component of the path must equal the name.
        QTest::newRow("name elsewhere") << "[" + file("T/b.txt", "a.txt") + "]" << QByteArray() << "invalid_path";
        QTest::newRow("part file") << "[" + file("T/.lumadrop-x.part", ".lumadrop-x.part") + "]" << QByteArray()
                                   << "invalid_file_name";
        QTest::newRow("too long") << "[" + file("T/" + QByteArray(2800, 'x') + "/a.txt", "a.txt") + "]" << QByteArray()
                                  << "path_too_long";
        // T, 64 folders and the file name make 66 components, though the path is only about 135
        // characters long, so depth is what refuses it.
        QTest::newRow("too deep") << "[" + file("T" + QByteArray("/d").repeated(64) + "/a.txt", "a.txt") + "]"
                                  << QByteArray() << "path_too_deep";
        // Paths that differ only in letter case count as the same, since they would collide on a
        // case-insensitive file system.
        QTest::newRow("case only") << "[" + ok + "," + file("t/A.TXT", "A.TXT") + "]" << QByteArray()
                                   << "duplicate_path";
        QTest::newRow("file and folder") << "[" + ok + "]" << QByteArray(R"(["T/a.txt"])") << "path_conflict";
        // T/a.txt would have to be a file and a folder at once.
        QTest::newRow("file under a file")
            << "[" + ok + "," + file("T/a.txt/b.txt", "b.txt") + "]" << QByteArray() << "path_conflict";
        QTest::newRow("folder twice") << "[" + ok + "]" << QByteArray(R"(["T/x","T/X"])") << "duplicate_path";
        // An entry of the wrong type is a path error, whereas a folders member that is no list at
        // all, as in the next row, is a shape error.
        QTest::newRow("folder not text") << "[" + ok + "]" << QByteArray("[1]") << "invalid_path";
        QTest::newRow("folders not a list") << "[" + ok + "]" << QByteArray(R"("T")") << "invalid_request_shape";
        QTest::newRow("path not text") << QByteArray(R"([{"name":"a.txt","size":1,"path":5}])") << QByteArray()
                                       << "invalid_path";
        QTest::newRow("time not a number")
            << QByteArray(R"([{"name":"a.txt","size":1,"path":"T/a.txt","modified":"now"}])") << QByteArray()
            << "invalid_file_entry";
        // Loose files have no path, so the clash is reported by name, again ignoring case.
        QTest::newRow("loose twice") << QByteArray(R"([{"name":"a.txt","size":1},{"name":"A.txt","size":1}])")
                                     << QByteArray() << "duplicate_file_name";
    }

    void treeManifest() {
        QFETCH(QByteArray, files);
        QFETCH(QByteArray, folders);
        QFETCH(QString, error);
        // An empty folders column leaves the member out altogether. The features member is always
        // sent, since it is what makes the decoder read paths.
        const QByteArray body = R"({"features":["folders"],"files":)" + files +
                                (folders.isEmpty() ? QByteArray() : R"(,"folders":)" + folders) + "}";
        const Result<TransferRequestDecoder::Envelope> envelope = TransferRequestDecoder::envelope(body);
        // The envelope must succeed for every row, so that the expected code can come only from
        // fields().
        QVERIFY2(envelope.ok(), body.constData());
        const Result<TransferRequestDecoder::Fields> decoded = TransferRequestDecoder::fields(envelope->request);
        QCOMPARE(decoded.ok() ? QString() : decoded.error().code, error);
        if (!decoded.ok())
            return;
        // Only the "tree" row gets this far, and the checks below are written for its contents.
        // Another accepted row would need columns of its own.
        QVERIFY(decoded->tree);
        QCOMPARE(decoded->features, QStringList{"folders"});
        // The body names no transferKind; "folder" follows from the tree itself.
        QCOMPARE(decoded->transferKind, std::optional<QString>("folder"));
        QCOMPARE(decoded->folders, (QStringList{"T", "T/empty"}));
        // key() is the path for a file inside the tree and the bare name for a loose one.
        QCOMPARE(decoded->files[1].key(), QString("T/sub/a.txt"));
        QCOMPARE(decoded->files[2].key(), QString("a.txt"));
    }

    // Without the extension, paths mean nothing: the flat rules decide, as for any peer.
    void withoutFeaturesPathsAreNotRead() {
        // The two paths differ and would pass with the feature announced. Here only the equal
        // names count.
        const QByteArray body =
            R"({"files":[{"name":"a.txt","size":1,"path":"T/a.txt"},{"name":"a.txt","size":1,"path":"T/b/a.txt"}]})";
        const Result<TransferRequestDecoder::Fields> decoded =
            TransferRequestDecoder::fields(TransferRequestDecoder::envelope(body)->request);
        QCOMPARE(decoded.error().code, QString("duplicate_file_name"));
    }
};

QTEST_GUILESS_MAIN(TestRequestDecoding)
#include "tst_requestdecoding.moc"
