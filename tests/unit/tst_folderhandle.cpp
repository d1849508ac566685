#include "platform/FolderHandle.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace lumadrop;

// Walking a tree one folder at a time: each level is opened by name inside the one above, and a link or a
// file in a folder's place is refused, not followed.
class TestFolderHandle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void subfolders_data() {
        QTest::addColumn<QString>("entry"); // what stands at "x" before the call
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("opened");
        QTest::newRow("nothing, created") << "" << true << true;
        QTest::newRow("nothing, not created") << "" << false << false;
        QTest::newRow("a folder") << "folder" << false << true;
        QTest::newRow("a folder, create asked") << "folder" << true << true;
        QTest::newRow("a link to a folder outside") << "link" << true << false;
        QTest::newRow("a file") << "file" << true << false;
    }
    void subfolders() {
        QFETCH(QString, entry);
        QFETCH(bool, create);
        QFETCH(bool, opened);
        TempDir temp;
        const QString outside = temp.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        std::shared_ptr<FolderHandle> root = FolderHandle::open(temp.filePath(QStringLiteral("root")));
        QVERIFY(root);
        const QString x = root->filePath(QStringLiteral("x"));
        if (entry == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(x));
        else if (entry == QLatin1String("link"))
            QVERIFY(QFile::link(outside, x));
        else if (entry == QLatin1String("file"))
            QVERIFY(QFile(x).open(QIODevice::WriteOnly));

        std::optional<FileSystemError> error;
        std::shared_ptr<FolderHandle> child = root->subfolder(QStringLiteral("x"), create, &error);
        QCOMPARE(bool(child), opened);
        QCOMPARE(error.has_value(), !opened);
        if (!child) {
            QVERIFY(QDir(outside).isEmpty());
            return;
        }
        // Two levels down, and the handle stays on its folder when the path above it is swapped for a link.
        std::shared_ptr<FolderHandle> grandchild = child->subfolder(QStringLiteral("y"), true);
        QVERIFY(grandchild);
        QVERIFY(QDir().rename(root->path(), temp.filePath(QStringLiteral("moved"))));
        QVERIFY(QFile::link(outside, root->path()));
        std::shared_ptr<FolderHandle> deeper = grandchild->subfolder(QStringLiteral("z"), true);
        QVERIFY(deeper);
        QVERIFY(QDir(temp.filePath(QStringLiteral("moved/x/y/z"))).exists());
        QVERIFY(QDir(outside).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderHandle)
#include "tst_folderhandle.moc"
