/*
 * Tests the path from picked files, folders and typed texts to the list of files that is sent.
 * Baskets are immutable values, the notifier holds the current one and signals each change, and
 * the payload build turns a basket into files with portable, unique names, writing texts into a
 * temporary folder that is discarded afterwards. Names are also run through the receiver's own
 * manifest check, so sender and receiver rules cannot drift apart unnoticed. Cutting long texts to
 * the character limit is covered as well. Most table-driven tests pair a `_data` slot, which fills
 * rows, with a slot of the same name that runs once per row.
 */
#include "TempDir.h"
#include "core/VirtualClock.h"
#include "l10n/CatalogueTexts.h"
#include "protocol/LocalTransferPolicy.h"
#include "send/TextLimits.h"
#include "send/WinSelectedItem.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendPayload.h"

#include <QtTest>

#include <algorithm>

using namespace lumadrop;

// Lets QTest store this type in data columns and QFETCH read it back; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace lumadrop {
// QCOMPARE finds this overload through the namespace of PickedFile and prints it on a mismatch.
// The returned buffer is heap-allocated and is freed by QTest.
char* toString(const PickedFile& file) {
    return QTest::toString(file.path + QLatin1String(" as ") + file.name + QLatin1String(", ") +
                           QString::number(file.size));
}
} // namespace lumadrop

namespace {

using NameList = QStringList;

// Creates missing parent folders first, so callers can write nested paths directly. A failed check
// returns from this helper only: the test is marked as failed, but the calling slot runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The size is whatever the caller states and is not read from disk, so tests that compare sizes
// must pass the real byte count. The default of 1 suits one-byte files.
PickedFile picked(const QString& path, qint64 size = 1) { return PickedFile{path, QFileInfo(path).fileName(), size}; }

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A marker instead of an empty result, so that an unreadable file cannot pass for an empty one
    // in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a receiver makes of the announced names: every one portable and the list free of repeats.
void verifyReceiverAccepts(const QStringList& names) {
    // The manifest needs a size for each entry; 1 is a filler, as only the names matter here.
    Json files = Json::array();
    for (const QString& name : names) {
        QVERIFY2(LocalTransferPolicy::isPortableFileName(name), qPrintable(name));
        files.push_back(Json{{"name", name.toStdString()}, {"size", 1}});
    }
    const LocalTransferManifestResult result = LocalTransferPolicy::validateManifest(files);
    QVERIFY2(!result.error, qPrintable(result.error.value_or(QString()) + QLatin1String(": ") + names.join(u'|')));
}

QStringList namesOf(const QList<PickedFile>& files) {
    QStringList names;
    for (const PickedFile& file : files)
        names.append(file.name);
    return names;
}

QString repeated(const QString& unit, int times) { return unit.repeated(times); }

} // namespace

// QTest runs the private slots in order of declaration. Each slot builds its own baskets and
// folders, so the only shared member is the fixed time.
class TestBasket : public QObject {
    Q_OBJECT

    // Builds on a worker and checks that the payload comes back on the event loop.
    WinSendPayload _build(const WinSendBasket& basket, const QString& tempRoot) {
        // Stays empty until the continuation has run, which makes it the signal to stop waiting as
        // well as the result.
        std::optional<WinSendPayload> result;
        bool onLoopThread = false;
        // Lives on this thread, so passing it to then() makes the continuation run here through
        // the event loop, not on the worker.
        QObject context;
        WinSendPayload::build(basket, tempRoot).then(&context, [&](const WinSendPayload& payload) {
            onLoopThread = QThread::currentThread() == thread();
            result = payload;
        });
        // The wait has to process events, since a blocking wait would keep the continuation from
        // ever being delivered. qFatal is used because QVERIFY expands to a plain return, which
        // does not compile in a function with a return value.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
            qFatal("payload build did not finish");
        if (!onLoopThread)
            qFatal("payload delivered off the event loop");
        return *result;
    }

    // Waits until the removal has finished, so callers can check the disk straight after. On a
    // timeout the failure is recorded, but the caller still continues.
    void _discard(const std::optional<QString>& tempDir) {
        QFuture<void> done = WinSendPayload::discard(tempDir);
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 20000);
    }

    // A fixed time makes default text names predictable: here Lumadrop_Text_20250114_093005.txt.
    QDateTime _localNow = QDateTime(QDate(2025, 1, 14), QTime(9, 30, 5));

private Q_SLOTS:
    void basketCollectsWithoutRepeats() {
        const WinSendBasket empty;
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.itemCount(), 0);

        WinSendBasket basket = empty.addFiles({picked("/d/a.txt", 10), PickedFile{QString(), "nopath", 99},
                                               picked("/d/A.txt", 20), picked("/d/a.txt", 10)});
        // The pathless file goes; a repeat within one call stays; letter case tells paths apart.
        QCOMPARE(basket.files().size(), 3);
        // Files already in the basket are skipped across calls: a.txt is known and b.txt is new,
        // so three files become four.
        basket = basket.addFiles({picked("/d/a.txt", 10), picked("/d/b.txt", 5)});
        QCOMPARE(namesOf(basket.files()), (QStringList{"a.txt", "A.txt", "a.txt", "b.txt"}));

        const WinSendBasket withFolder = empty.addFolder("/d/photos");
        // Adding a known folder yields an equal basket, which is what lets the notifier stay
        // silent about it.
        QCOMPARE(withFolder.addFolder("/d/photos"), withFolder);
        QCOMPARE(withFolder.itemCount(), 1);
        // Folder contents are not measured when the folder is added, so they count as zero bytes.
        QCOMPARE(withFolder.knownBytes(), qint64(0));
        QVERIFY(!withFolder.isEmpty());

        // The accented letter takes two bytes in UTF-8, so this five-letter text counts as 6 bytes
        // in the sum below.
        basket = basket.addFolder("/d/photos").addText(QString::fromUtf8("h\xC3\xA9llo"), std::nullopt, _localNow);
        QCOMPARE(basket.itemCount(), 4 + 1 + 1);
        QCOMPARE(basket.knownBytes(), qint64(10 + 20 + 10 + 5 + 6));
        QVERIFY(empty.isEmpty()); // values are never changed in place
    }

    void notifierPublishesEachChange() {
        VirtualClock clock;
        WinSelectionNotifier notifier(clock);
        QSignalSpy spy(&notifier, &WinSelectionNotifier::changed);
        QVERIFY(notifier.state().isEmpty());

        // An empty file list and a text of nothing but whitespace leave the basket unchanged, so
        // no signal may be sent.
        notifier.addFiles({});
        notifier.addText("  \n\t ");
        QCOMPARE(spy.size(), 0);

        // Whitespace only decides whether a text counts as blank; the stored text keeps its outer
        // spaces.
        notifier.addText("  keep my spaces  ", "Notes.TXT");
        QCOMPARE(spy.size(), 1);
        // The signal carries the previous basket first and the new one second.
        QVERIFY(spy.at(0).at(0).value<WinSendBasket>().isEmpty());
        QCOMPARE(spy.at(0).at(1).value<WinSendBasket>(), notifier.state());
        QCOMPARE(notifier.state().texts().at(0).text(), QString("  keep my spaces  "));
        QCOMPARE(notifier.state().texts().at(0).filename(), QString("Notes.txt"));

        notifier.addText("untitled");
        // The expected name is worked out from the clock after the call, so this relies on the
        // virtual clock still showing the same second.
        QCOMPARE(notifier.state().texts().at(1).filename(), WinTextItem::defaultFilename(clock.utcNow().toLocalTime()));

        const WinSendBasket afterFolder = notifier.addFolder("/d/photos");
        QCOMPARE(afterFolder, notifier.state());
        QCOMPARE(afterFolder.folders(), QStringList{"/d/photos"});
        // Two texts and one folder make three changes; adding the folder again below must not make
        // a fourth.
        QCOMPARE(spy.size(), 3);
        notifier.addFolder("/d/photos");
        QCOMPARE(spy.size(), 3);

        notifier.addFiles({picked("/d/x.bin", 7)});
        QCOMPARE(spy.size(), 4);
        notifier.clear();
        QCOMPARE(spy.size(), 5);
        // The fifth signal, sent by clear(), still hands over the old basket: two texts, one
        // folder and one file.
        QCOMPARE(spy.at(4).at(0).value<WinSendBasket>().itemCount(), 4);
        QVERIFY(notifier.state().isEmpty());
        // The holder is readable as a property, as screens read it.
        QCOMPARE(notifier.property("state").value<WinSendBasket>(), notifier.state());
    }

    void textFileNames_data() {
        QTest::addColumn<std::optional<QString>>("requested");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        // Converts literals to the exact column type. Streaming a plain string into a column of
        // optionals would fail the type check of QTest at run time.
        auto row = [](const char* tag, std::optional<QString> requested, std::optional<QString> expected) {
            QTest::newRow(tag) << requested << expected;
        };
        row("extension in capitals", "Notes.TXT", "Notes.txt");
        // Text file names drop forbidden characters, unlike announced names, where each one
        // becomes an underscore.
        row("forbidden characters removed", "a/b:c", "abc.txt");
        // Trailing dots are stripped, which leaves nothing here, and an empty stem means no usable
        // name.
        row("three dots", "...", none);
        row("none", none, none);
        row("empty", "", none);
        row("only forbidden characters", "<>:|", none);
        // The space in front of the extension goes too, so trimming is applied to the stem and not
        // just to the whole name.
        row("trimmed around the extension", "  report .txt  ", "report.txt");
        row("trailing dots and spaces", "draft. . ", "draft.txt");
        // The literal is split because c is a hex digit and would otherwise be read as part of the
        // escape.
        row("control characters",
            QString::fromUtf8("a\tb\x01"
                              "c"),
            "abc.txt");
        // The limit of 80 applies to the stem alone; with the extension the name has 84
        // characters.
        row("100 characters cut to 80", QString(100, u'n'), QString(80, u'n') + ".txt");
        // The 80th code unit would be the first half of an emoji: the whole emoji goes.
        row("no half surrogate pair", QString(79, u'n') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail",
            QString(79, u'n') + ".txt");
    }

    void textFileNames() {
        QFETCH(std::optional<QString>, requested);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(WinTextItem::fileNameFor(requested), expected);
        // Where the request gives no usable name, the item falls back to the default name made
        // from its time.
        const WinTextItem item("body", requested, _localNow);
        QCOMPARE(item.filename(), expected.value_or("Lumadrop_Text_20250114_093005.txt"));
    }

    void defaultTextNameUsesTwoDigitFields() {
        QCOMPARE(WinTextItem::defaultFilename(QDateTime(QDate(2025, 1, 4), QTime(0, 3, 9))),
                 QString("Lumadrop_Text_20250104_000309.txt"));
        QCOMPARE(WinTextItem::defaultFilename(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58))),
                 QString("Lumadrop_Text_20311231_235958.txt"));
    }

    void announcedNamesPassTheReceiver_data() {
        QTest::addColumn<QStringList>("local");
        // Empty where only the receiver's acceptance is checked.
        QTest::addColumn<QStringList>("expected");
        // Two bytes in UTF-8 but one UTF-16 unit, so the rows below can tell a byte limit from a
        // character limit.
        const QString e = QString::fromUtf8("\xC3\xA9");
        QTest::newRow("colon") << NameList{"shot 12:30:05.png", "a:b.png"} << NameList{"shot 12_30_05.png", "a_b.png"};
        // Each character is replaced on its own and runs are not merged: nine forbidden characters
        // give nine underscores.
        QTest::newRow("every forbidden character")
            << NameList{QString::fromUtf8("<>:\"/\\|?*"), "???"} << NameList{"_________", "___"};
        QTest::newRow("control characters") << NameList{QString::fromUtf8("a\x01"
                                                                          "b\x7F"
                                                                          "c\x1F")}
                                            << NameList{"a_b_c_"};
        // The part before the first dot decides, whatever its case: Com1.tar.gz gets an
        // underscore, while x.con and CONSOLE.txt do not. COM0 is not treated as reserved.
        QTest::newRow("device names") << NameList{"CON.txt",     "nul",   "Com1.tar.gz", "lpt9. ",
                                                  "CONSOLE.txt", "x.con", "COM0"}
                                      << NameList{"_CON.txt",    "_nul",  "_Com1.tar.gz", "_lpt9",
                                                  "CONSOLE.txt", "x.con", "COM0"};
        QTest::newRow("trailing dots and spaces") << NameList{"x. ", "y...", " lead"} << NameList{"x", "y", " lead"};
        // All four are reduced to nothing and become a single underscore, so they then collide and
        // are numbered.
        QTest::newRow("dot names and empty")
            << NameList{".", "..", "", "   "} << NameList{"_", "_ (2)", "_ (3)", "_ (4)"};
        // Names may take 255 bytes. 127 letters use 254, and one more would make 256.
        QTest::newRow("300 bytes of e-acute") << NameList{repeated(e, 150)} << NameList{repeated(e, 127)};
        // The extension takes 4 of the 255 bytes. That leaves 251 for the stem, enough for 125
        // letters of two bytes.
        QTest::newRow("long name keeps its extension")
            << NameList{repeated(e, 150) + ".png"} << NameList{repeated(e, 125) + ".png"};
        // The first name is exactly 255 bytes and stays whole. The second differs only in case, so
        // it needs a number, and its stem shrinks to make room: 247 + 4 + 4 = 255.
        QTest::newRow("long repeated name stays in bounds")
            << NameList{repeated("x", 251) + ".txt", repeated("X", 251) + ".TXT"}
            << NameList{repeated("x", 251) + ".txt", repeated("X", 247) + " (2).TXT"};
        // 31 emoji take 248 bytes. Four more would still fit the first half of the next one, a
        // thumb without its skin tone, so the cut has to respect whole graphemes.
        QTest::newRow("long name of emoji cut between emoji")
            << NameList{repeated(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 40)} // 8 bytes each
            << NameList{repeated(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 31)};
        // Names that differ only in case collide, because the receiver may store them on a file
        // system that ignores case. Each name keeps its own spelling.
        QTest::newRow("letter case") << NameList{"Photo.JPG", "photo.jpg", "PHOTO.jpg"}
                                     << NameList{"Photo.JPG", "photo (2).jpg", "PHOTO (3).jpg"};
        QTest::newRow("letter case beyond ASCII")
            << NameList{QString::fromUtf8("\xC3\x84pfel.txt"), QString::fromUtf8("\xC3\xA4PFEL.TXT"),
                        QString::fromUtf8("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"),
                        QString::fromUtf8("\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1")}
            << NameList{QString::fromUtf8("\xC3\x84pfel.txt"), QString::fromUtf8("\xC3\xA4PFEL (2).TXT"),
                        QString::fromUtf8("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"),
                        QString::fromUtf8("\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1 (2)")};
        QTest::newRow("same name from two subfolders")
            << NameList{"report.pdf", "report.pdf"} << NameList{"report.pdf", "report (2).pdf"};
        // The number 2 is taken by a real file, so the search moves on to 3.
        QTest::newRow("a made-up name already taken")
            << NameList{"a.txt", "a (2).txt", "a.txt"} << NameList{"a.txt", "a (2).txt", "a (3).txt"};
        QTest::newRow("leading dot is no extension")
            << NameList{".notes", ".notes"} << NameList{".notes", ".notes (2)"};
        // Uniqueness is checked after the repairs, as names that differ locally can become equal
        // through them.
        QTest::newRow("repairs that collide")
            << NameList{"a:b", "a_b", "a?b", "A|B"} << NameList{"a_b", "a_b (2)", "a_b (3)", "A_B (4)"};
        QTest::newRow("special case mapping")
            << NameList{QString::fromUtf8("\xC4\xB0x"), QString::fromUtf8("i\xCC\x87x"), "ix", "IX"} << NameList{};
    }

    void announcedNamesPassTheReceiver() {
        QFETCH(QStringList, local);
        QFETCH(QStringList, expected);
        const QStringList names = WinSendPayload::announcedNames(local);
        // Names are matched to files by position, so the result needs one name for each input.
        QCOMPARE(names.size(), local.size());
        if (!expected.isEmpty())
            QCOMPARE(names, expected);
        verifyReceiverAccepts(names);
    }

    void payloadOfPickedFilesKeepsLocalPaths() {
        TempDir dir;
        const QString awkward = dir.file("shot 12:30.png");
        writeFile(awkward, "png!");
        writeFile(dir.file("CON.txt"), "c");
        const WinSendBasket basket = WinSendBasket().addFiles({picked(awkward, 4), picked(dir.file("CON.txt"))});

        const WinSendPayload payload = _build(basket, dir.path());
        QVERIFY(!payload.error);
        // Without texts there is nothing to write, so no temporary folder is made.
        QVERIFY(!payload.tempDir);
        // Only the announced name is repaired; the path still points to the file as it is called
        // on disk.
        QCOMPARE(payload.files,
                 (QList<PickedFile>{{awkward, "shot 12_30.png", 4}, {dir.file("CON.txt"), "_CON.txt", 1}}));
        QCOMPARE(WinSelectedItem::ofFiles(payload.files).type, WinSelectionType::Files);
    }

    void payloadListsFoldersRecursively() {
        TempDir dir;
        const QString root = dir.file("album");
        writeFile(root + "/a.txt", "aaa");
        writeFile(root + "/.hidden", "h");
        writeFile(root + "/2024/report.pdf", "first");
        writeFile(root + "/2025/Report.PDF", "second!");
        writeFile(root + "/2025/deep/er/zero.bin", "");
        // Folders without files add nothing to the payload.
        QVERIFY(QDir(root).mkpath("empty/too"));
        // Links into folders are not entered: a loop to itself, one to its parent, one outside the folder.
        QVERIFY(QFile::link(root, root + "/2025/deep/loop"));
        // A relative target is resolved from the folder that holds the link, so this one leads
        // back to the album root.
        QVERIFY(QFile::link("..", root + "/2024/up"));
        writeFile(dir.file("outside/secret.txt"), "s");
        QVERIFY(QFile::link(dir.file("outside"), root + "/elsewhere"));
        // A link to a file is sent as that file; a dangling one is not a file.
        QVERIFY(QFile::link(root + "/a.txt", root + "/alias.txt"));
        QVERIFY(QFile::link(root + "/gone", root + "/dangling"));

        const WinSendPayload payload = _build(WinSendBasket().addFolder(root), dir.path());
        QVERIFY(!payload.error);
        QVERIFY(!payload.tempDir);

        // Listing order is not fixed, so files are compared by path, and QMap returns its keys
        // sorted. A path listed twice would collapse into one key, which the size check below
        // catches.
        QMap<QString, PickedFile> byPath;
        for (const PickedFile& file : payload.files)
            byPath.insert(file.path, file);
        QCOMPARE(byPath.size(), payload.files.size());
        QCOMPARE(byPath.keys(), (QStringList{root + "/.hidden", root + "/2024/report.pdf", root + "/2025/Report.PDF",
                                             root + "/2025/deep/er/zero.bin", root + "/a.txt", root + "/alias.txt"}));
        QCOMPARE(byPath.value(root + "/2025/deep/er/zero.bin").size, qint64(0));
        QCOMPARE(byPath.value(root + "/2025/Report.PDF").size, qint64(7));
        // The link reports the size of its target, the three bytes of a.txt, and not the size of
        // the link itself.
        QCOMPARE(byPath.value(root + "/alias.txt").size, qint64(3));
        // The two reports come from different subfolders; whichever is listed second gets the number.
        QStringList reportNames{byPath.value(root + "/2024/report.pdf").name,
                                byPath.value(root + "/2025/Report.PDF").name};
        // The name without a number is shorter, so sorting by length puts it first. The comparison
        // ignores case because either spelling may have received the number.
        std::sort(reportNames.begin(), reportNames.end(),
                  [](const QString& a, const QString& b) { return a.size() < b.size(); });
        QCOMPARE(reportNames.at(0).toLower(), QString("report.pdf"));
        QCOMPARE(reportNames.at(1).toLower(), QString("report (2).pdf"));
        verifyReceiverAccepts(namesOf(payload.files));
    }

    void payloadErrors_data() {
        QTest::addColumn<bool>("withMissingFolder");
        QTest::addColumn<bool>("withHollowFolder");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("expected"); // -1: no error
        QTest::newRow("empty basket") << false << false << false << int(WinPayloadError::nothingToSend);
        QTest::newRow("missing folder") << true << false << false << int(WinPayloadError::foldersEmpty);
        QTest::newRow("only empty subfolders") << false << true << false << int(WinPayloadError::foldersEmpty);
        // Empty or missing folders are an error only when nothing else is left to send.
        QTest::newRow("empty folders beside a file") << true << true << true << -1;
    }

    void payloadErrors() {
        QFETCH(bool, withMissingFolder);
        QFETCH(bool, withHollowFolder);
        QFETCH(bool, withFile);
        QFETCH(int, expected);
        TempDir dir;
        WinSendBasket basket;
        if (withMissingFolder)
            basket = basket.addFolder(dir.file("nowhere"));
        if (withHollowFolder) {
            QVERIFY(QDir(dir.path()).mkpath("hollow/a/b"));
            QVERIFY(QDir(dir.path()).mkpath("hollow/c"));
            basket = basket.addFolder(dir.file("hollow"));
        }
        if (withFile) {
            writeFile(dir.file("one.txt"), "1");
            basket = basket.addFiles({picked(dir.file("one.txt"))});
        }
        const WinSendPayload payload = _build(basket, dir.path());
        QCOMPARE(payload.error ? int(*payload.error) : -1, expected);
        // A payload has files exactly when it has no error.
        QCOMPARE(payload.files.isEmpty(), expected != -1);
        QVERIFY(!payload.tempDir);
    }

    void textsBecomeFlushedFiles() {
        TempDir dir;
        // Takes the name notes.txt before the texts ask for it, so they have to be numbered after
        // it.
        writeFile(dir.file("notes.txt"), "picked");
        const QString unicode = QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\n");
        const WinSendBasket basket = WinSendBasket()
                                         .addFiles({picked(dir.file("notes.txt"), 6)})
                                         .addText("one", "notes.txt", _localNow)
                                         .addText(unicode, "NOTES", _localNow)
                                         .addText(" three ", "notes", _localNow)
                                         .addText("untitled", "", _localNow)
                                         .addText("device", "con", _localNow);

        const WinSendPayload payload = _build(basket, dir.path());
        QVERIFY(!payload.error);
        QVERIFY(payload.tempDir);
        // Canonical paths are compared because the temporary root may itself be reached through a
        // link.
        QCOMPARE(QFileInfo(*payload.tempDir).dir().canonicalPath(), QDir(dir.path()).canonicalPath());
        QVERIFY(QFileInfo(*payload.tempDir).fileName().startsWith("lumadrop_send_"));

        // Names are unique across the whole payload, the picked file included.
        QCOMPARE(namesOf(payload.files), (QStringList{"notes.txt", "notes (2).txt", "NOTES (3).txt", "notes (4).txt",
                                                      "Lumadrop_Text_20250114_093005.txt", "_con.txt"}));
        const QList<QString> bodies{"one", unicode, " three ", "untitled", "device"};
        for (int i = 0; i < bodies.size(); ++i) {
            // Index 0 is the picked file, so the text at position i is file i + 1.
            const PickedFile& file = payload.files.at(i + 1);
            QCOMPARE(QFileInfo(file.path).dir().path(), *payload.tempDir);
            QCOMPARE(QFileInfo(file.path).fileName(), file.name);
            QCOMPARE(readAll(file.path), bodies.at(i).toUtf8());
            // Sizes are counted in UTF-8 bytes as written, not in characters.
            QCOMPARE(file.size, qint64(bodies.at(i).toUtf8().size()));
        }
        verifyReceiverAccepts(namesOf(payload.files));

        // Discarding removes the folder with the written texts but must leave the picked file,
        // which belongs to the user.
        _discard(payload.tempDir);
        QVERIFY(!QFileInfo::exists(*payload.tempDir));
        QVERIFY(QFileInfo::exists(dir.file("notes.txt")));
    }

    void textsThatCannotBeWrittenLeaveNothing() {
        TempDir dir;
        // A regular file serves as the temporary root, so no folder can be created inside it and
        // writing the text has to fail.
        writeFile(dir.file("not-a-folder"), "x");
        const WinSendBasket basket =
            WinSendBasket().addFiles({picked(dir.file("not-a-folder"))}).addText("t", std::nullopt, _localNow);
        const WinSendPayload payload = _build(basket, dir.file("not-a-folder"));
        QVERIFY(payload.error == WinPayloadError::prepareTextFailed);
        // The build fails as a whole: the picked file is not sent without the text that belongs to
        // it.
        QVERIFY(payload.files.isEmpty());
        QVERIFY(!payload.tempDir);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"not-a-folder"});
    }

    void discardTouchesOnlyItsOwnFolders() {
        TempDir dir;
        writeFile(dir.file("keep/file.txt"), "k");
        _discard(std::nullopt);
        // An existing folder that the build did not make, and whose name lacks the lumadrop_send_
        // prefix, must survive.
        _discard(dir.file("keep"));
        // The name fits but the folder does not exist; the future still has to finish.
        _discard(dir.file("lumadrop_send_missing"));
        QVERIFY(QFileInfo::exists(dir.file("keep/file.txt")));
    }

    void graphemeCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << QString("hello") << 5;
        // Both marks join the e, so the text has two graphemes.
        QTest::newRow("combining marks") << QString::fromUtf8("e\xCC\x81\xCC\xA3"
                                                              "a")
                                         << 2;
        // Three emoji linked by zero-width joiners count as one character.
        QTest::newRow("family emoji") << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                                           "\xF0\x9F\x91\xA7")
                                      << 1;
        QTest::newRow("skin tone") << QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << 1;
        // A flag is a pair of regional indicators, so four of them in a row make two flags.
        QTest::newRow("two flags") << QString::fromUtf8(
                                          "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")
                                   << 2;
        // A carriage return and line feed form one grapheme, which gives three in total.
        QTest::newRow("crlf") << QString("a\r\nb") << 3;
    }

    void graphemeCount() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(TextLimits::graphemeCount(text), count);
    }

    void limitLevels() {
        QCOMPARE(TextLimits::levelFor(0), TextLimitLevel::normal);
        QCOMPARE(TextLimits::levelFor(8999), TextLimitLevel::normal);
        // The near level starts at 9000 itself, and reached starts at 10000 and has no upper end.
        QCOMPARE(TextLimits::levelFor(9000), TextLimitLevel::near);
        QCOMPARE(TextLimits::levelFor(9999), TextLimitLevel::near);
        QCOMPARE(TextLimits::levelFor(10000), TextLimitLevel::reached);
        QCOMPARE(TextLimits::levelFor(25000), TextLimitLevel::reached);
    }

    void shorteningAtTheLimit_data() {
        const int max = CatalogueTexts::kTextMaxCharacters;
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                                 "\xF0\x9F\x91\xA7");
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        const QString accented = QString::fromUtf8("e\xCC\x81");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        // An empty optional means that the text fits and needs no shortening.
        const std::optional<QString> fits;
        QTest::newRow("limit in ascii") << QString(max, u'a') << fits;
        QTest::newRow("one over in ascii") << QString(max + 1, u'a') << std::optional<QString>(QString(max, u'a'));
        // One family is 8 UTF-16 units, so a limit that counted code units would wrongly cut this
        // text.
        QTest::newRow("limit in family emoji, many code units") << family.repeated(max) << fits;
        QTest::newRow("one family over") << family.repeated(max + 1) << std::optional<QString>(family.repeated(max));
        QTest::newRow("flag completes the limit") << QString(max - 1, u'a') + flag << fits;
        // One grapheme over. The cut falls between the flags, not after the first half of the
        // second one.
        QTest::newRow("second flag is cut whole")
            << QString(max - 1, u'a') + flag + flag << std::optional<QString>(QString(max - 1, u'a') + flag);
        // The added mark joins the last letter, so the count stays at the limit although the text
        // grew.
        QTest::newRow("extra combining mark stays with its letter")
            << accented.repeated(max) + QString::fromUtf8("\xCC\xA3") << fits;
        QTest::newRow("one accented letter over")
            << accented.repeated(max + 1) << std::optional<QString>(accented.repeated(max));
    }

    void shorteningAtTheLimit() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, expected);
        const std::optional<QString> shortened = TextLimits::shortenedToLimit(text);
        QCOMPARE(shortened, expected);
        const qsizetype kept = TextLimits::graphemeCount(shortened.value_or(text));
        QCOMPARE(kept, std::min<qsizetype>(TextLimits::graphemeCount(text), CatalogueTexts::kTextMaxCharacters));
        // Holds because each row has at least the maximum number of characters, so what is kept is
        // exactly the limit.
        QCOMPARE(TextLimits::levelFor(kept), TextLimitLevel::reached);
    }
};

// Runs with a QCoreApplication, which supplies the event loop that the futures need, but without a
// display. The moc output is included below because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestBasket)
#include "tst_basket.moc"
