/*
 * Pins down the rules a transfer request must pass before files are received: manifest checks and
 * their error codes, portable names, the body size cap, strict UTF-8, free storage and the
 * recognition of full-disk errors. The manifest rows build small JSON lists with file() and
 * files(), mostly with one fault each, and expect the exact code. Rows with two faults fix the
 * order of the checks, which decides the code that is reported. Limits are tested on both sides
 * where the edge matters, so a change by one byte shows up.
 */
#include "protocol/LocalTransferPolicy.h"
#include "protocol/RequestBodyReader.h"

#include <QtTest>

#include <cerrno>

using namespace lumadrop;

namespace {

// The size is a Json, not a number, so that a row can pass text or a fraction. Members in extra
// are written last and would replace a name or size already set.
Json file(const std::string& name, Json size = 1, Json extra = Json::object()) {
    Json entry = {{"name", name}, {"size", size}};
    for (auto& [key, value] : extra.items())
        entry[key] = value;
    return entry;
}

// Even a single entry must come out as an array of one, or the rows below would stop at
// "files_required".
Json files(std::initializer_list<Json> entries) { return Json(entries); }

const std::string kDigest(64, 'a');

} // namespace

// Qt Test calls a slot named X_data() first and then runs X() once for each row it added.
class TestPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manifestCodes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");

        // The manifest travels as text and is parsed again in manifestCodes(), so a number keeps
        // its JSON form: 12.0 is written as "12.0" and comes back as a floating-point value.
        auto add = [](const char* tag, const Json& value, const char* error) {
            QTest::newRow(tag) << QString::fromStdString(value.dump()) << QString::fromLatin1(error);
        };
        add("not an array", Json::object(), "files_required");
        add("null", Json(nullptr), "files_required");
        add("empty", Json::array(), "files_required");
        add("entry not object", files({file("a"), Json(3)}), "invalid_file_entry");
        add("name missing", files({Json{{"size", 1}}}), "invalid_file_name");
        add("name not string", files({Json{{"name", 5}, {"size", 1}}}), "invalid_file_name");
        add("name with colon", files({file("a:b")}), "invalid_file_name");
        add("name ends in dot", files({file("a.")}), "invalid_file_name");
        add("name ends in space", files({file("a ")}), "invalid_file_name");
        add("name reserved", files({file("con.txt")}), "invalid_file_name");
        add("name reserved mixed case", files({file("Lpt3")}), "invalid_file_name");
        // One byte over the limit; manifestNameAtByteLimit() shows that 255 bytes still pass.
        add("name 256 bytes", files({file(std::string(256, 'x'))}), "invalid_file_name");
        // the receiver's own hidden files: a sender could otherwise get them deleted or stored over
        add("name of a part file", files({file(".lumadrop-3f2b-0.part")}), "invalid_file_name");
        add("name of a journal, other case", files({file(".LumaDrop-x.JOURNAL")}), "invalid_file_name");
        // Inner double dots are allowed by themselves, so the refusal has to come from the prefix
        // together with the ending.
        add("part file name once stored", files({file(".lumadrop-a..b.part")}), "invalid_file_name");
        // 100 characters of three UTF-8 bytes each
        std::string wide;
        // 100 × 3 = 300 bytes. The name would pass if characters were counted instead of bytes.
        for (int i = 0; i < 100; ++i)
            wide += "\xE2\x82\xAC";
        add("name 300 bytes", files({file(wide)}), "invalid_file_name");
        add("duplicate ascii case", files({file("Photo.JPG"), file("photo.jpg")}), "duplicate_file_name");
        // The two names are "Äpfel.txt" and "äPFEL.TXT". Folding only A to Z would leave Ä and ä
        // different and miss the clash.
        add("duplicate non-ascii case", files({file("\xC3\x84pfel.txt"), file("\xC3\xA4PFEL.TXT")}),
            "duplicate_file_name");
        // the name check comes before the size check of the same entry
        add("duplicate before size", files({file("a"), file("A", "x")}), "duplicate_file_name");
        add("size missing", files({Json{{"name", "a"}}}), "invalid_file_size");
        // The value is whole, but its JSON form is not an integer, and that alone is enough to
        // refuse it.
        add("size fraction", files({file("a", 12.0)}), "invalid_file_size");
        add("size string", files({file("a", "12")}), "invalid_file_size");
        add("size negative", files({file("a", -1)}), "invalid_file_size");
        // 100 GiB is 107374182400 bytes, so this is one byte too many.
        add("size above 100 GiB", files({file("a", 107374182401LL)}), "invalid_file_size");
        // This is 2^64 - 1, which would become -1 in a signed 64-bit integer. It has to be refused
        // as a size, whichever way it is read.
        add("size huge unsigned", files({file("a", 18446744073709551615ULL)}), "invalid_file_size");
        add("type number", files({file("a", 1, {{"type", 5}})}), "invalid_file_type");
        add("type 256 bytes", files({file("a", 1, {{"type", std::string(256, 't')}})}), "invalid_file_type");
        add("digest short", files({file("a", 1, {{"sha256", std::string(63, 'a')}})}), "invalid_file_checksum");
        // 63 + 1 characters give the right length of 64, so only the check for hex digits can
        // refuse this one.
        add("digest not hex", files({file("a", 1, {{"sha256", std::string(63, 'a') + "g"}})}), "invalid_file_checksum");
        add("digest number", files({file("a", 1, {{"sha256", 7}})}), "invalid_file_checksum");
        // Each file is below the limit for one file, but the sum is 128849018880 bytes, above
        // 107374182400.
        add("two of 60 GiB", files({file("a", 64424509440LL), file("b", 64424509440LL)}), "transfer_too_large");
        // the type check of an entry comes before its digest check, and both before the total
        add("type before digest", files({file("a", 1, {{"type", 1}, {"sha256", 1}})}), "invalid_file_type");
        // Entries are checked to the end one at a time. Checking all names first would report the
        // second entry's colon instead.
        add("earlier entry first", files({file("a", -1), file("b:")}), "invalid_file_size");
    }

    void manifestCodes() {
        QFETCH(QString, json);
        QFETCH(QString, error);
        const LocalTransferManifestResult result =
            LocalTransferPolicy::validateManifest(Json::parse(json.toStdString()));
        QCOMPARE(result.error.value_or(QString()), error);
        // A refused manifest hands back no entries and no bytes, even when earlier entries were
        // valid, so a caller cannot go on with half a list.
        QVERIFY(result.files.isEmpty());
        QCOMPARE(result.totalBytes, 0);
    }

    void manifestCountLimit() {
        Json many = Json::array();
        for (int i = 0; i < 1024; ++i)
            many.push_back(file("f" + std::to_string(i)));
        LocalTransferManifestResult result = LocalTransferPolicy::validateManifest(many);
        QVERIFY(result.ok());
        QCOMPARE(result.files.size(), 1024);
        QCOMPARE(result.totalBytes, 1024);

        Json tooMany = Json::array();
        for (int i = 0; i < 1025; ++i)
            tooMany.push_back(Json(i)); // every entry invalid: the count is checked first
        QCOMPARE(*LocalTransferPolicy::validateManifest(tooMany).error, QString("too_many_files"));
    }

    // Collects near misses that must pass: COM0 and CONSOLE are not reserved, "con" counts only
    // before the dot, and the hidden-file prefix is harmless without a matching ending. The
    // unknown member "extra" is ignored.
    void manifestAcceptsAndNormalises() {
        const std::string text =
            std::string("[\n"
                        "            {\"name\": \" leading space.txt\", \"size\": 0},\n"
                        "            {\"name\": \"x\", \"size\": 107374182397, \"type\": null, \"sha256\": null, "
                        "\"extra\": [1, 2]},\n"
                        "            {\"name\": \"COM0\", \"size\": 3, \"type\": \"image/png\", \"sha256\": \"") +
            std::string(64, 'A') +
            "\"},\n"
            "            {\"name\": \"CONSOLE.txt\", \"size\": 0},\n"
            "            {\"name\": \"x.con\", \"size\": 0},\n"
            "            {\"name\": \".lumadrop-notes.txt\", \"size\": 0}\n"
            "        ]";
        // The sum of the accepted sizes is exactly the 100 GiB limit.
        const Json value = Json::parse(text);
        const LocalTransferManifestResult result = LocalTransferPolicy::validateManifest(value);
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.files.size(), 6);
        // 107374182397 + 3 = 107374182400, with the other four files empty; the limit itself is
        // still accepted.
        QCOMPARE(result.totalBytes, 107374182400LL);
        QCOMPARE(result.files[0].name, QString(" leading space.txt"));
        // A null type or digest counts as absent and is not a type error.
        QCOMPARE(result.files[1].type, QString());
        QVERIFY(!result.files[1].sha256);
        QCOMPARE(result.files[2].type, QString("image/png"));
        // The digest was sent in upper case and is stored in lower case, which is also the form
        // written out again below.
        QCOMPARE(*result.files[2].sha256, QString(64, 'a'));
        QCOMPARE(result.files[2].toFileInfo().toJson().dump(),
                 std::string("{\"name\":\"COM0\",\"size\":3,\"type\":\"image/png\",\"sha256\":\"") +
                     std::string(64, 'a') + "\"}");
    }

    void manifestNameAtByteLimit() {
        std::string name(253, 'n');
        name += "\xC3\xA9"; // 255 bytes
        QVERIFY(LocalTransferPolicy::validateManifest(files({file(name)})).ok());
    }

    void fileInfoJsonForm() {
        // An absent type is written as null, whereas an absent digest is left out altogether.
        const TransferFileInfo info{"a.txt", 5, std::nullopt, std::nullopt};
        QCOMPARE(QByteArray::fromStdString(info.toJson().dump()),
                 QByteArray("{\"name\":\"a.txt\",\"size\":5,\"type\":null}"));
    }

    void portableNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("portable");
        QTest::newRow("plain") << "report.pdf" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("dotfile") << ".env" << true;
        QTest::newRow("inner dots") << "a..b.txt" << true;
        // DEL lies above the block of control characters below 0x20, so a test for that block
        // alone would let it through.
        QTest::newRow("DEL") << QString("a\x7F") << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("question") << "why?.txt" << false;
        QTest::newRow("pipe") << "a|b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // The reserved word is compared with the part before the first dot. Cutting off just the
        // last extension would leave "nul.tar" and miss it.
        QTest::newRow("NUL.tar.gz") << "nul.tar.gz" << false;
        QTest::newRow("COM9") << "com9" << false;
        // Only a single digit after COM makes a reserved name.
        QTest::newRow("COM10") << "COM10" << true;
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80.png") << true;
    }

    void portableNames() {
        QFETCH(QString, name);
        QFETCH(bool, portable);
        QCOMPARE(LocalTransferPolicy::isPortableFileName(name), portable);
    }

    void bodyReader() {
        const QByteArray chunk(100000, 'x');
        // Announced too large: refused before any byte.
        RequestBodyReader announced(300000);
        // 300000 is above the cap of 262144, so the announced length alone refuses the body.
        QVERIFY(announced.refused());
        QCOMPARE(announced.finish().error().code, QString(RequestBodyReader::kTooLarge));

        // No length, or a lying small one: refused at the chunk that passes the cap.
        for (std::optional<qint64> length : {std::optional<qint64>{}, std::optional<qint64>{10}}) {
            // The announced 10 does not limit the body: 100000 bytes are still accepted. What
            // counts is the running total, here 200000 + 62145 = 262145, one byte over the cap.
            RequestBodyReader reader(length);
            QVERIFY(reader.append(chunk.constData(), chunk.size()));
            QVERIFY(reader.append(chunk.constData(), chunk.size()));
            QVERIFY(!reader.append(chunk.constData(), 62145)); // 262145 in all
            QVERIFY(reader.refused());
            QVERIFY(!reader.finish().ok());
        }

        // Exactly at the cap is fine.
        RequestBodyReader exact(262144);
        QVERIFY(exact.append(chunk.constData(), chunk.size()));
        QVERIFY(exact.append(chunk.constData(), chunk.size()));
        QVERIFY(exact.append(chunk.constData(), 62144));
        // 200000 + 62144 = 262144, the last size that passes.
        QCOMPARE(exact.finish().value().size(), 262144);
    }

    void strictUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("{}") << true;
        QTest::newRow("2 3 4 bytes") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << true;
        QTest::newRow("max code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        // A lax decoder would read these two bytes as "/", which has only one valid form, the
        // single byte 0x2F.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong 3") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        // This would be U+110000, one past the last code point U+10FFFF in the row above.
        QTest::newRow("above max") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("truncated") << QByteArray("\xE2\x82") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80") << false;
        QTest::newRow("FF") << QByteArray("\xFF") << false;
    }

    void strictUtf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        RequestBodyReader reader(std::nullopt);
        reader.append(bytes.constData(), bytes.size());
        QCOMPARE(reader.finish().ok(), valid);
        // The reader and the policy must agree on what valid text is, so both get the same bytes.
        QCOMPARE(LocalTransferPolicy::decodeUtf8Strict(bytes).has_value(), valid);
    }

    void storageRule() {
        QCOMPARE(LocalTransferPolicy::requiredTransferStorageBytes(0, 1).value(), 67108864);
        // Copies times bytes plus a reserve of 64 MiB: 2 × 1000 + 67108864 = 67110864.
        QCOMPARE(LocalTransferPolicy::requiredTransferStorageBytes(1000, 2).value(), 67110864);
        const Result<qint64> bad = LocalTransferPolicy::requiredTransferStorageBytes(5, 0);
        QVERIFY(!bad.ok());
        QCOMPARE(bad.error().message, QString("Storage requirements must be non-negative."));
        QVERIFY(!LocalTransferPolicy::requiredTransferStorageBytes(-1, 1).ok());

        // 1000 + 67108864 = 67109864, so exactly the required space is enough and one byte less is
        // not.
        QVERIFY(LocalTransferPolicy::hasEnoughTransferStorage(67109864, 1000, 1));
        QVERIFY(!LocalTransferPolicy::hasEnoughTransferStorage(67109863, 1000, 1));
        QVERIFY(!LocalTransferPolicy::hasEnoughTransferStorage(-1, 0, 1));
        // Twice the largest qint64 would wrap to -2, and with the reserve added the need would
        // look like 67108862 bytes. An overflow must therefore count as not enough.
        QVERIFY(!LocalTransferPolicy::hasEnoughTransferStorage(std::numeric_limits<qint64>::max() - 1,
                                                               std::numeric_limits<qint64>::max(), 2));
    }

    void insufficientStorageErrors_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("osMessage");
        QTest::addColumn<bool>("outOfSpace");
        QTest::newRow("ENOSPC") << ENOSPC << "write failed"
                                << "" << true;
        QTest::newRow("EDQUOT") << EDQUOT << "write failed"
                                << "" << true;
        // 39 is ENOTEMPTY on POSIX, not a full disk.
        QTest::newRow("ENOTEMPTY") << ENOTEMPTY << "rename failed"
                                   << "Directory not empty" << false;
        // EIO does not mean a full disk, so the text decides here, and its capitals must not
        // matter.
        QTest::newRow("words in os message") << EIO << "write failed"
                                             << "There is Not Enough Space on the disk" << true;
        QTest::newRow("words in message") << -1 << "Disk full while writing"
                                          << "" << true;
        QTest::newRow("other") << EACCES << "open failed"
                               << "Permission denied" << false;
    }

    void insufficientStorageErrors() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, osMessage);
        QFETCH(bool, outOfSpace);
        // A negative code in the table stands for an error without an OS code, which leaves only
        // the texts to go by.
        FileSystemError error{message, code < 0 ? std::nullopt : std::optional<int>(code), osMessage};
        QCOMPARE(LocalTransferPolicy::isInsufficientStorageError(error), outOfSpace);
    }
};

// This main needs no display. The .moc include after it supplies the meta-object code for a
// Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPolicy)
#include "tst_policy.moc"
