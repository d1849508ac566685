/*
 * Checks which relative paths a folder transfer accepts, first one path at a time, then several
 * together in one tree. Both tests compare fault codes as text, with a null string for an accepted
 * path. The tree test feeds its entries in order to a single Tree, because duplicates and
 * conflicts depend on what was added before. Each _data method supplies the rows for the test that
 * shares its name.
 */
#include "protocol/TreePathRules.h"

#include <QtTest>

using namespace lumadrop;

// A folder's relative paths: what one path may be, and what the entries of one tree may not be together.
class TestTreePaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        // A null string means no fault; onePath turns an empty result into the same value before
        // it compares.
        const QString ok;
        QTest::newRow("file at the top") << "harbour.jpg" << ok;
        QTest::newRow("three levels") << "Photos/2024/harbour.jpg" << ok;
        QTest::newRow("non-ASCII and right-to-left") << QString::fromUtf8("Fotos/صور/straße.png") << ok;
        QTest::newRow("empty") << ""
                               << "invalid_path";
        QTest::newRow("parent") << "Photos/../etc/passwd"
                                << "invalid_path";
        QTest::newRow("parent at the start") << "../x"
                                             << "invalid_path";
        QTest::newRow("current folder") << "./x"
                                        << "invalid_path";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "invalid_path";
        QTest::newRow("drive letter") << "C:/Windows/x"
                                      << "invalid_path";
        QTest::newRow("backslash as separator") << "Photos\\x.jpg"
                                                << "invalid_path";
        // Joined from pieces because a plain C string would end at the NUL and the row would test
        // just "a".
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "invalid_path";
        QTest::newRow("empty component") << "a//b"
                                         << "invalid_path";
        QTest::newRow("trailing slash") << "a/b/"
                                        << "invalid_path";
        // The device name counts in lower case and with an extension behind it.
        QTest::newRow("reserved device name") << "Photos/con.txt"
                                              << "invalid_path";
        QTest::newRow("reserved name as folder") << "LPT1/x"
                                                 << "invalid_path";
        QTest::newRow("trailing dot") << "Photos./x"
                                      << "invalid_path";
        QTest::newRow("receiver's own part file") << "a/.lumadrop-1.part"
                                                  << "invalid_path";
        // 256 ASCII letters take 256 bytes in UTF-8, one more than a component may have.
        QTest::newRow("component over 255 bytes") << "a/" + QString(256, u'x') << "invalid_path";
        // Built from kMaxDepth, so this row and the next stay on both sides of the limit if the
        // constant changes.
        QTest::newRow("deepest allowed") << QStringList(TreePathRules::kMaxDepth, "d").join(u'/') << ok;
        QTest::newRow("one level too deep")
            << QStringList(TreePathRules::kMaxDepth + 1, "d").join(u'/') << "path_too_deep";
        // Each component is within 255 bytes; the sum of 20 × 200 letters and 19 slashes, 4019
        // characters, is what exceeds the limit.
        QTest::newRow("too long") << QStringList(20, QString(200, u'x')).join(u'/') << "path_too_long";
    }
    void onePath() {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        const auto found = TreePathRules::check(path);
        QCOMPARE(found ? QString::fromLatin1(*found) : QString(), fault);
    }

    // Entries are added in order; the fault is the last entry's, the ones before it were all accepted.
    void oneTree_data() {
        QTest::addColumn<QStringList>("entries"); // "f:" a file, "d:" an empty folder
        QTest::addColumn<QString>("fault");
        const QString ok;
        QTest::newRow("same name in different folders") << QStringList{"f:a/x.txt", "f:b/x.txt", "d:c"} << ok;
        QTest::newRow("empty folder beside files") << QStringList{"f:a/x.txt", "d:a/empty"} << ok;
        QTest::newRow("the same file twice") << QStringList{"f:a/x.txt", "f:a/x.txt"} << "duplicate_path";
        // Folder and file name both differ in case here, so the whole path must be compared
        // without case, not just its last component.
        QTest::newRow("differs only by case") << QStringList{"f:a/X.txt", "f:A/x.TXT"} << "duplicate_path";
        // The lower-case word ends in ς, not σ. Case folding maps Σ and ς both to σ, while
        // lower-casing letter by letter would leave the two names different.
        QTest::newRow("final sigma folds")
            << QStringList{QString::fromUtf8("f:ΟΔΟΣ"), QString::fromUtf8("f:οδος")} << "duplicate_path";
        QTest::newRow("the same empty folder twice") << QStringList{"d:a/e", "d:A/E"} << "duplicate_path";
        QTest::newRow("file, then a folder of its name") << QStringList{"f:a/b", "d:a/b"} << "path_conflict";
        QTest::newRow("file, then an entry below it") << QStringList{"f:a/b", "f:a/b/c"} << "path_conflict";
        // Adding a/b/c makes a/b a folder without naming it, so a later file there conflicts, even
        // when spelled in another case.
        QTest::newRow("entry below, then a file of its folder") << QStringList{"f:a/b/c", "f:A/B"} << "path_conflict";
        QTest::newRow("empty folder, then a file of its name") << QStringList{"d:a/b", "f:a/b"} << "path_conflict";
        // The tree also applies the rules for a single path, so a caller gets the same code from
        // it.
        QTest::newRow("a bad path in a tree") << QStringList{"f:a/x", "f:a/../x"} << "invalid_path";
    }
    void oneTree() {
        QFETCH(QStringList, entries);
        QFETCH(QString, fault);
        // One tree lives through the whole row; a new one for each entry would never see a
        // duplicate or a conflict.
        TreePathRules::Tree tree;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Cuts off the two-character "f:" or "d:" mark, which is test notation and not part of
            // the path.
            const QString path = entries.at(i).mid(2);
            const auto found = entries.at(i).startsWith(u'd') ? tree.addFolder(path) : tree.addFile(path);
            // An early refusal fails the row and prints the entry, so a fault cannot come from a
            // wrong step unnoticed.
            if (i + 1 < entries.size())
                QVERIFY2(!found, qPrintable(entries.at(i)));
            else
                QCOMPARE(found ? QString::fromLatin1(*found) : QString(), fault);
        }
    }
};

QTEST_GUILESS_MAIN(TestTreePaths)
#include "tst_treepaths.moc"
