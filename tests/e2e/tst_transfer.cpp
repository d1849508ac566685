/*
 * Runs real sender and receiver processes in two network namespaces and judges them by what they
 * leave behind: JSON events, exit codes and the files in the receiver's inbox. Each test makes its
 * own folder, starts the receiver, waits for its "listening" event and only then starts the
 * sender. Output is collected through signals, so a test sees new events only while Qt's event
 * loop runs, which the QTRY waits take care of. One test covers a complete delivery; the others
 * break a transfer off midway by killing the receiver or interrupting the sender, then check what
 * remains on disk.
 */
#include "TempDir.h"
#include "core/Json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

using namespace lumadrop;

namespace {

// One lumadrop-cli process inside a network namespace, with the JSON events it printed.
class Cli {
public:
    Cli(const QString& netns, const QStringList& args) {
        _process.setProgram(QStringLiteral("ip"));
        _process.setArguments(QStringList{"netns", "exec", netns, qEnvironmentVariable("LUMADROP_CLI")} + args);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { _read(); });
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { _errors += _process.readAllStandardError(); });
        _process.start();
    }
    // Killing and waiting here ends the process while the members its output handlers write to
    // still exist; _events and _errors are destroyed before _process.
    ~Cli() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    // The first event of that kind, or null.
    Json event(const char* kind) const {
        for (const Json& event : _events) {
            if (event.is_object() && event.value("event", "") == kind)
                return event;
        }
        return nullptr;
    }
    bool has(const char* kind) const { return !event(kind).is_null(); }
    Json last() const { return _events.empty() ? Json() : _events.back(); }
    bool finished() const { return _process.state() == QProcess::NotRunning; }
    // Meaningful only once finished() is true, as a running process would read as a normal exit
    // with 0. A process ended by a signal gives -1, so it can match neither 0 nor 130.
    int exitCode() const { return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1; }
    // The ip tool replaces itself with the command it is given, so this is the id of lumadrop-cli
    // and a signal sent to it arrives there directly.
    qint64 pid() const { return _process.processId(); }
    void kill() {
        _process.kill();
        _process.waitForFinished(5000);
    }
    QString log() const {
        return QString::fromStdString(_events.dump()) + QStringLiteral("\nstderr: ") + QString::fromUtf8(_errors);
    }

private:
    void _read() {
        // Takes complete lines only; half a line stays in the buffer until the rest arrives, so an
        // event is not parsed in pieces.
        while (_process.canReadLine()) {
            const QByteArray line = _process.readLine().trimmed();
            const Result<Json> event = JsonParser::parse(std::string_view(line.constData(), std::size_t(line.size())));
            // Lines that are not JSON are dropped here and do not show up in log().
            if (event.ok())
                _events.push_back(event.value());
        }
    }

    QProcess _process;
    Json _events = Json::array();
    QByteArray _errors;
};

// The digest as 64 hex characters, read through the device so that a large file is not held in
// memory. A file that cannot be opened gives an empty array, which no digest equals.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Creates the missing parent folders first. A failed or short write aborts the whole run, since a
// test on incomplete input would prove nothing.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The size is the seed, so the generated words repeat from run to run. The fill counts 32-bit
// words, hence size / 4: 160 MiB takes 41943040 of them.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Everything in the folder, hidden part files included.
QStringList entriesOf(const QString& folder) {
    // Lists one level, sorted by name so that it compares with a sorted list. A folder that does
    // not exist gives an empty list, just like an empty one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A restarted receiver gets the same profile and inbox as the one before it, which the cleanup
// tests depend on.
QStringList receiverArgs(const TempDir& dir) {
    return {"--config", dir.file("receiver"), "receive", "--accept-all", "--save-dir", dir.file("inbox"), "--json"};
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Skipping in initTestCase skips every test of the class; the variable's value is the
        // reason shown.
        if (qEnvironmentVariableIsSet("LUMADROP_NETNS_UNAVAILABLE"))
            QSKIP(qPrintable(qEnvironmentVariable("LUMADROP_NETNS_UNAVAILABLE")));
    }

    // The sender finds the receiver by the name it announces; every file arrives with its bytes, under a
    // name the receiver accepts.
    void filesFolderAndTextByName() {
        // Declared before the processes, so it is destroyed after them and they are gone before
        // their folder is.
        TempDir dir;
        const QString out = dir.file("out");
        writeFile(out + "/empty.bin", {});
        writeFile(out + "/name with spaces.txt", "spaces");
        writeFile(out + QString::fromUtf8("/Grüße ✓ 日本.txt"), "non-ascii");
        writeFile(out + "/shot 12:30.png", "colon");
        writeFile(out + "/data.bin", randomBytes(3 * 1024 * 1024 + 5));
        writeFile(out + "/album/a/same.txt", "first");
        writeFile(out + "/album/b/same.txt", "second");

        // The name this device announces: made on the first start and kept in its profile.
        Cli identity(qEnvironmentVariable("LUMADROP_NETNS_B"),
                     {"--config", dir.file("receiver"), "identity", "--json"});
        // The receiver starts with this same profile, so it must announce the name read here.
        QTRY_VERIFY_WITH_TIMEOUT(identity.finished(), 30000);
        const QString name = QString::fromStdString(identity.last().value("name", ""));
        QVERIFY2(!name.isEmpty(), qPrintable(identity.log()));
        Cli receiver(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.has("listening"), 30000);

        Cli sender(qEnvironmentVariable("LUMADROP_NETNS_A"),
                   {"--config", dir.file("sender"), "send", "--json", "--wait", "15", "--to", name, "--text",
                    "hello from A", out + "/empty.bin", out + "/name with spaces.txt",
                    out + QString::fromUtf8("/Grüße ✓ 日本.txt"), out + "/shot 12:30.png", out + "/data.bin",
                    out + "/album"});
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 60000);
        QVERIFY2(sender.exitCode() == 0, qPrintable(sender.log()));
        // Six paths and a text go out, yet the expected count is 1: it does not count items.
        QCOMPARE(sender.event("finished").value("sent", 0), 1);

        const QString inbox = dir.file("inbox");
        QStringList entries = entriesOf(inbox);
        // Part of the text file's name varies, so it is found by pattern, then taken out of the
        // list to let the rest be compared exactly.
        const QStringList texts = entries.filter(QRegularExpression("^Lumadrop_Text_.*\\.txt$"));
        QCOMPARE(texts.size(), 1);
        QFile text(inbox + "/" + texts.first());
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(text.readAll(), QByteArray("hello from A"));
        entries.removeAll(texts.first());
        QStringList expected{
            "empty.bin", "name with spaces.txt", QString::fromUtf8("Grüße ✓ 日本.txt"), "shot 12_30.png", "data.bin",
            "album"};
        expected.sort();
        // An exact match also rules out leftover part files, because entriesOf lists hidden
        // entries.
        QCOMPARE(entries, expected);
        const QList<std::pair<QString, QString>> same{
            {"empty.bin", "/empty.bin"},
            {"name with spaces.txt", "/name with spaces.txt"},
            {QString::fromUtf8("Grüße ✓ 日本.txt"), QString::fromUtf8("/Grüße ✓ 日本.txt")},
            {"shot 12_30.png", "/shot 12:30.png"},
            {"data.bin", "/data.bin"}};
        for (const auto& [received, sent] : same)
            QCOMPARE(digestOf(inbox + "/" + received), digestOf(out + sent));
        // Both ends take folders (each heard the other announce it): the folder arrives as the same tree, two
        // files of one name in their own subfolders.
        QCOMPARE(entriesOf(inbox + "/album"), (QStringList{"a", "b"}));
        QCOMPARE(digestOf(inbox + "/album/a/same.txt"), digestOf(out + "/album/a/same.txt"));
        QCOMPARE(digestOf(inbox + "/album/b/same.txt"), digestOf(out + "/album/b/same.txt"));
    }

    // A receiver killed in the middle of a file leaves its part file behind; its next start removes it.
    void killedReceiverLeavesNoPartFileAfterRestart() {
        TempDir dir;
        // Large enough that the transfer should still be running when the first progress event is
        // seen.
        writeFile(dir.file("big.bin"), randomBytes(160 * 1024 * 1024));
        auto receiver = std::make_unique<Cli>(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver->has("listening"), 30000);
        Cli sender(qEnvironmentVariable("LUMADROP_NETNS_A"),
                   {"--config", dir.file("sender"), "send", "--json", "--wait", "15", "--to",
                    qEnvironmentVariable("LUMADROP_PEER_B_ADDRESS"), dir.file("big.bin")});
        QTRY_VERIFY2_WITH_TIMEOUT(receiver->has("progress"), qPrintable(sender.log()), 60000);
        receiver->kill();
        // Proves that there is something to clean up; without this the empty inbox at the end
        // could pass for the wrong reason.
        QVERIFY(!entriesOf(dir.file("inbox")).filter(".part").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 60000);
        QVERIFY(sender.exitCode() != 0);

        receiver = std::make_unique<Cli>(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver->has("listening"), 30000);
        // Compared once, without retrying: the cleanup has to be done by the time "listening" is
        // reported.
        QCOMPARE(entriesOf(dir.file("inbox")), QStringList());
    }

    // The same in the middle of a tree: a file of it stored, another arriving. The next start removes the
    // stored file, the part file and every folder the transfer made, and nothing else.
    void killedReceiverLeavesNothingOfATree() {
        TempDir dir;
        writeFile(dir.file("tree/a/small.txt"), "stored first");
        writeFile(dir.file("tree/b/c/big.bin"), randomBytes(160 * 1024 * 1024));
        writeFile(dir.file("inbox/kept.txt"), "was here before");
        auto receiver = std::make_unique<Cli>(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver->has("listening"), 30000);
        Cli sender(qEnvironmentVariable("LUMADROP_NETNS_A"),
                   {"--config", dir.file("sender"), "send", "--json", "--wait", "15", "--to",
                    qEnvironmentVariable("LUMADROP_PEER_B_ADDRESS"), dir.file("tree")});
        // The receiver has already reported "listening", so last() has an event to look at. Once
        // the newest one names big.bin, small.txt should be stored and the kill falls between the
        // two files.
        QTRY_VERIFY2_WITH_TIMEOUT(receiver->last().value("fileName", "") == "tree/b/c/big.bin",
                                  qPrintable(sender.log() + receiver->log()), 60000);
        receiver->kill();
        QVERIFY(QFile::exists(dir.file("inbox/tree/a/small.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 60000);

        receiver = std::make_unique<Cli>(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver->has("listening"), 30000);
        // The folder tree itself must be gone too, while the file that was there before the
        // transfer stays.
        QCOMPARE(entriesOf(dir.file("inbox")), QStringList{"kept.txt"});
    }

    // Ctrl-C on the sender cancels the transfer at the receiver, which keeps nothing of it.
    void interruptedSenderLeavesNothing() {
        TempDir dir;
        writeFile(dir.file("big.bin"), randomBytes(160 * 1024 * 1024));
        Cli receiver(qEnvironmentVariable("LUMADROP_NETNS_B"), receiverArgs(dir));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.has("listening"), 30000);
        Cli sender(qEnvironmentVariable("LUMADROP_NETNS_A"),
                   {"--config", dir.file("sender"), "send", "--json", "--wait", "15", "--to",
                    qEnvironmentVariable("LUMADROP_PEER_B_ADDRESS"), dir.file("big.bin")});
        QTRY_VERIFY2_WITH_TIMEOUT(receiver.has("progress"), qPrintable(sender.log()), 60000);
        // The system call, not Cli::kill(): SIGINT can be handled by the sender, which gets the
        // chance to cancel properly.
        QCOMPARE(::kill(pid_t(sender.pid()), SIGINT), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 20000);
        // 130 is 128 plus SIGINT's number 2. Since exitCode() gives -1 for death by signal, this
        // shows that the sender caught the interrupt and exited by itself.
        QCOMPARE(sender.exitCode(), 130);
        QCOMPARE(sender.event("outcome").value("phase", ""), "cancelled");
        // Whichever reaches the receiver first, the broken upload or the cancel notice, it rolls back.
        QTRY_COMPARE(entriesOf(dir.file("inbox")), QStringList());
        // The inbox may be empty for a moment only, so it is looked at again after a pause to
        // catch a file written late. The receiver is still running, so this is its own rollback
        // and not the cleanup of a restart.
        QTest::qWait(500);
        QCOMPARE(entriesOf(dir.file("inbox")), QStringList());
        QVERIFY(!receiver.has("complete"));
    }
};

// Provides the event loop that the process signals need, without requiring a display.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
