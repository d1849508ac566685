#include "CliEvents.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace lumadrop;

namespace {

QString cliPath() { return qEnvironmentVariable("LUMADROP_BINARY_DIR") + "/src/lumadrop-cli"; }

void writeFile(const QString& path, const QByteArray& content, std::optional<qint64> modifiedMs = std::nullopt) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    file.close();
    if (modifiedMs) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(*modifiedMs), QFileDevice::FileModificationTime));
    }
}

// Every entry below root, relative to it: folders with a trailing "/", files with their content's digest.
QMap<QString, QByteArray> treeOf(const QString& root) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (info.isDir()) {
            entries.insert(relative + u'/', QByteArray());
        } else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            entries.insert(relative, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
    }
    return entries;
}

// A receiving command line in a profile of its own.
struct Receiver {
    explicit Receiver(const QStringList& extra = {}, const QString& features = QString("-")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (features != QLatin1String("-"))
            environment.insert("LUMADROP_FEATURES", features);
        process.setProcessEnvironment(environment);
        process.start(cliPath(), QStringList{"--config", profile.path(), "--port", "0", "receive", "--accept-all",
                                             "--json", "--save-dir", inbox.path()} +
                                     extra);
        listening = waitForCliEvent(process, "listening");
    }
    ~Receiver() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    // The receiver as a peer link that says (or not) that it takes folders.
    QString link(bool announcesFolders) const {
        return QStringLiteral("lumadrop://peer?v=1&n=Receiver&c=0&p=%1&o=linux&f=%2&a=127.0.0.1%3")
            .arg(listening["port"].get<int>())
            .arg(QString::fromStdString(listening["fingerprint"].get<std::string>()).remove(u':'),
                 announcesFolders ? QStringLiteral("&e=folders") : QString());
    }

    QTemporaryDir profile;
    QTemporaryDir inbox;
    QProcess process;
    Json listening;
};

struct Sent {
    int exitCode = -1;
    QByteArray err;
};

Sent send(const QString& link, const QStringList& paths, const QStringList& extra = {}) {
    QTemporaryDir profile;
    QProcess process;
    process.start(cliPath(), QStringList{"--config", profile.path(), "send", "--json", "--to", link} + extra + paths);
    // The event loop keeps running meanwhile, so that the receiver's output is read and never blocks it.
    QDeadlineTimer deadline(120000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (process.state() != QProcess::NotRunning)
        process.kill();
    process.waitForFinished(5000);
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void treeArrivesAsTheSameTree() {
        QTemporaryDir source;
        const QString trip = source.filePath("Trip");
        const qint64 old = QDateTime(QDate(2021, 6, 1), QTime(12, 0)).toMSecsSinceEpoch();
        writeFile(trip + "/notes.txt", "top", old);
        writeFile(trip + "/day1/notes.txt", "same name, other folder", old + 60000);
        writeFile(trip + "/day1/photos/deep/harbour.jpg", QByteArray(300000, 'h'), old + 120000);
        writeFile(trip + "/Ünïcödé/שלום עולם.txt", "right to left", old + 180000);
        writeFile(trip + "/run.sh", "#!/bin/sh\necho hi\n", old);
        QVERIFY(QFile::setPermissions(trip + "/run.sh", QFile::permissions(trip + "/run.sh") | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(trip + "/empty/inner"));
        writeFile(source.filePath("loose.txt"), "a loose file");

        Receiver receiver;
        QVERIFY(!receiver.listening.is_null());
        const Sent sent = send(receiver.link(true), {trip, source.filePath("loose.txt")});
        QVERIFY2(sent.exitCode == 0, sent.err.constData());
        const Json request = waitForCliEvent(receiver.process, "request");
        QCOMPARE(request["transferKind"], Json("folder"));
        const Json complete = waitForCliEvent(receiver.process, "complete");
        QCOMPARE(complete["folders"].size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(complete["folders"][0].get<std::string>()),
                 QDir(receiver.inbox.path()).filePath("Trip"));

        const QString arrived = QDir(receiver.inbox.path()).filePath("Trip");
        QCOMPARE(treeOf(arrived), treeOf(trip));
        QVERIFY(QFile::exists(QDir(receiver.inbox.path()).filePath("loose.txt")));
        QDirIterator it(trip, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo local(it.next());
            const QFileInfo remote(arrived + u'/' + QDir(trip).relativeFilePath(local.filePath()));
            QVERIFY2(qAbs(local.lastModified().msecsTo(remote.lastModified())) <= 2000, qPrintable(remote.filePath()));
        }
        QVERIFY(QFileInfo(arrived + "/run.sh").permissions() & QFile::ExeOwner);
        QVERIFY(!(QFileInfo(arrived + "/notes.txt").permissions() & QFile::ExeOwner));
    }

    // A receiver that does not take folders, and one that says it does but does not name them back, get the
    // files of the folder flattened, as before; so does any receiver when the sender says --flat.
    void withoutFoldersEveryFileArrivesFlat_data() {
        QTest::addColumn<QString>("features");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("flat");
        QTest::newRow("receiver without folders") << QString() << false << false;
        QTest::newRow("announced, not understood") << QString() << true << false;
        QTest::newRow("sender --flat") << QString("-") << true << true;
    }
    void withoutFoldersEveryFileArrivesFlat() {
        QFETCH(QString, features);
        QFETCH(bool, announced);
        QFETCH(bool, flat);
        QTemporaryDir source;
        writeFile(source.filePath("Trip/a.txt"), "one");
        writeFile(source.filePath("Trip/sub/a.txt"), "two");
        writeFile(source.filePath("Trip/sub/b.txt"), "three");

        Receiver receiver({}, features);
        QVERIFY(!receiver.listening.is_null());
        const Sent sent =
            send(receiver.link(announced), {source.filePath("Trip")}, flat ? QStringList{"--flat"} : QStringList());
        QVERIFY2(sent.exitCode == 0, sent.err.constData());
        QVERIFY(!waitForCliEvent(receiver.process, "complete").is_null());
        QStringList names = QDir(receiver.inbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        QCOMPARE(names, (QStringList{"a (2).txt", "a.txt", "b.txt"}));
    }

    void resendSkipsWhatIsAlreadyThere() {
        QTemporaryDir source;
        const QString album = source.filePath("Album");
        for (int i = 0; i < 500; ++i)
            writeFile(album + QStringLiteral("/part%1/file%2.bin").arg(i % 5).arg(i), QByteArray(2000 + i, char(i)));

        Receiver receiver;
        QVERIFY(!receiver.listening.is_null());
        // 300 arrived before (as a broken send would have left them); one of them was changed since.
        for (int i = 0; i < 300; ++i) {
            const QString relative = QStringLiteral("Album/part%1/file%2.bin").arg(i % 5).arg(i);
            writeFile(QDir(receiver.inbox.path()).filePath(relative),
                      i == 7 ? QByteArray("edited here") : QByteArray(2000 + i, char(i)));
        }
        const Sent sent = send(receiver.link(true), {album});
        QVERIFY2(sent.exitCode == 0, sent.err.constData());
        const Json complete = waitForCliEvent(receiver.process, "complete");
        QCOMPARE(complete["alreadyThere"], Json(299));
        QCOMPARE(complete["savedPaths"].size(), std::size_t(201));

        QMap<QString, QByteArray> arrived = treeOf(QDir(receiver.inbox.path()).filePath("Album"));
        // The edited file stays as it was; what was sent for its place got a name of its own.
        QVERIFY(arrived.contains("part2/file7 (1).bin"));
        QVERIFY(arrived.remove("part2/file7 (1).bin"));
        QMap<QString, QByteArray> expected = treeOf(album);
        expected.insert("part2/file7.bin", QCryptographicHash::hash("edited here", QCryptographicHash::Sha256).toHex());
        QCOMPARE(arrived, expected);
    }

    // Far more files than one request can list: the manifest goes in pages, and every file arrives.
    void twentyThousandFilesInOneTransfer() {
        QTemporaryDir source;
        const QString many = source.filePath("Many");
        for (int folder = 0; folder < 100; ++folder) {
            const QString dir = many + QStringLiteral("/folder %1").arg(folder, 3, 10, QLatin1Char('0'));
            QVERIFY(QDir().mkpath(dir));
            for (int i = 0; i < 200; ++i) {
                QFile file(dir + QStringLiteral("/file-%1.txt").arg(i));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray::number(folder * 1000 + i));
            }
        }
        Receiver receiver;
        QVERIFY(!receiver.listening.is_null());
        const Sent sent = send(receiver.link(true), {many});
        QVERIFY2(sent.exitCode == 0, sent.err.right(2000).constData());
        const Json request = waitForCliEvent(receiver.process, "request");
        QCOMPARE(request["fileCount"], Json(20000));
        const Json complete = waitForCliEvent(receiver.process, "complete", 120000);
        QCOMPARE(complete["savedPaths"].size(), std::size_t(20000));
        QCOMPARE(treeOf(QDir(receiver.inbox.path()).filePath("Many")), treeOf(many));
    }

    void besideKeepsTheExistingFolderApart() {
        QTemporaryDir source;
        writeFile(source.filePath("Trip/a.txt"), "new");
        Receiver receiver({"--beside"});
        QVERIFY(!receiver.listening.is_null());
        writeFile(QDir(receiver.inbox.path()).filePath("Trip/a.txt"), "new");
        const Sent sent = send(receiver.link(true), {source.filePath("Trip")});
        QVERIFY2(sent.exitCode == 0, sent.err.constData());
        const Json complete = waitForCliEvent(receiver.process, "complete");
        QCOMPARE(complete["alreadyThere"], Json(0));
        QCOMPARE(treeOf(QDir(receiver.inbox.path()).filePath("Trip (2)")), treeOf(source.filePath("Trip")));
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
