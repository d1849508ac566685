/*
 * Sends files over loopback and checks, for runs that go wrong as well as runs that work, what the
 * sender reports, what the receiver reports and what is left in the save folder. The in-process
 * cases put a sender and a receiving window on one server fixture, and sendAndAccept drives both
 * through announcement, acceptance and end while a watchdog times the event loop. The command-line
 * cases start separate processes, read the port and fingerprint from the receiver's JSON event and
 * build the sender's link from them. Full and read-only folders come in through environment
 * variables, and cases that need them are left out when these are unset, except on CI, where that
 * aborts the run.
 */
#include "CliEvents.h"
#include "SendingSide.h"
#include "ServerFixture.h"
#include "identity/DeviceNameUtils.h"
#include "l10n/AppLocalizations.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinReceiveNotifier.h"
#include "send/SendFailureText.h"
#include "send/WinSendBasket.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinSendPayload.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace lumadrop;

// Both types are used as test data columns in sendEdges_data, and a column's type must be known to
// Qt's metatype system. The Change enum has no such declaration, so it travels as an int.
Q_DECLARE_METATYPE(lumadrop::WinSendFailure)
Q_DECLARE_METATYPE(std::optional<lumadrop::WinReceiveNote>)

namespace {

// The event loop may pause for no longer than this while a case runs.
constexpr qint64 kLongestFreezeMs = 100;
// Also the wait step of the loops in sendAndAccept. A measured gap includes this normal interval,
// so the 100 ms limit leaves about 90 ms for a real hold-up.
constexpr int kWatchdogTickMs = 10;
// Virtual time added per round while the sender waits for the decision. With rounds of about 10
// ms, four rounds take some 40 ms and move the fixture's clock by a full second.
constexpr int kDecisionPollStepMs = 250;
// Real time, shared by both wait loops of sendAndAccept: what the first uses up is missing from
// the second.
constexpr int kSendDeadlineMs = 30000;
// Larger than the small file system the suite's runner mounts, so that writing it runs out of space.
constexpr qsizetype kLargerThanFullMount = 2 * 1024 * 1024;

// Records the longest gap between ticks of a 10 ms timer: how long the event loop was held up.
class LoopWatchdog {
public:
    LoopWatchdog() {
        // restart() returns the time since the last tick and begins the next measurement in one
        // step, so no time is lost between ticks. Ticks at 10, 20 and 150 ms give gaps of 10, 10
        // and 130, and 130 is kept. The lambda holds this, which is sound because the timer is a
        // member and ends with the object.
        QObject::connect(&_timer, &QTimer::timeout,
                         [this] { _longestMs = std::max(_longestMs, _sinceTick.restart()); });
        _timer.start(kWatchdogTickMs);
        _sinceTick.start();
    }
    // Counts the gap still open as well. After a long block the caller may ask before the timer
    // has ticked again, and the stored maximum would then miss that block.
    qint64 longestGapMs() const { return std::max(_longestMs, _sinceTick.elapsed()); }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longestMs = 0;
};

// A folder the suite's runner mounted (full or read-only); a run outside the runner has none.
QString mountedFolder(const char* variable) {
    const QString path = qEnvironmentVariable(variable);
    // Off CI an empty path is returned, and the callers leave out the row or skip the test. On CI
    // a missing mount must not pass as a quiet skip, so the whole process is aborted.
    if (path.isEmpty() && qEnvironmentVariable("CI") == QLatin1String("true"))
        qFatal("%s is not set: run this suite through tst_desktopedges.run", variable);
    return path;
}

QStringList entriesOf(const QString& folder) {
    // Hidden entries are listed so that a leftover part file with a leading dot shows up, and
    // System adds links whose target is gone. Subfolders appear by name, but their content is not
    // listed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // A helper cannot make the calling test return the way QVERIFY does inside a test function, so
    // a failed or short write ends the process.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

using Sender = SendingSide;

// The receiving window's state holder over the fixture's server.
struct ReceiverWindow {
    explicit ReceiverWindow(ServerFixture& fixture)
        : knownDevices(fixture.secrets, fixture.preferences)
        , state(*fixture.server, knownDevices, fixture.preferences, fixture.clock) {
        state.watch();
    }
    // Has to stay above state: members are built in the order of declaration, and state's
    // constructor is handed this object. On destruction state goes first.
    KnownDevicesService knownDevices;
    WinReceiveNotifier state;
};

LocalDevice deviceOf(const ServerFixture& fixture) {
    LocalDevice device;
    // The same name is passed to SendFailureText in sendEdges. Port and fingerprint are read from
    // the running fixture, so the entry matches that one server and cannot be shared between
    // cases.
    device.name = QStringLiteral("Kitchen");
    device.ip = QStringLiteral("127.0.0.1");
    device.port = fixture.port();
    device.fingerprint = fixture.identity->fingerprint();
    return device;
}

// Sends files to the fixture; the receiving window accepts after `whileDeciding` ran. Returns once the
// send is over, with the longest time the event loop was held up meanwhile.
qint64 sendAndAccept(ServerFixture& fixture, ReceiverWindow& window, Sender& sender, const QList<PickedFile>& files,
                     const std::function<void()>& whileDeciding = {}) {
    // Started before the send and read after its end, so the work inside start(), whileDeciding
    // and accept() counts towards the longest gap too.
    LoopWatchdog watchdog;
    bool done = false;
    // The callback writes to a local variable. That holds because the function returns only after
    // done is set; otherwise qFatal ends the process.
    sender.notifier.start({deviceOf(fixture)}, files, int(files.size()), std::nullopt, [&] { done = true; });
    QDeadlineTimer deadline(kSendDeadlineMs);
    // Running out of time merely leaves this loop. The second loop then ends at once as well, and
    // the check on done reports the failure.
    while (window.state.state().phase() != WinReceivePhase::PendingRequest && !deadline.hasExpired())
        QTest::qWait(kWatchdogTickMs);
    // At this point the sender has announced the files and nothing has been accepted, which is the
    // moment sendEdges needs for changing the file.
    if (whileDeciding)
        whileDeciding();
    window.state.accept();
    // The sender asks for the decision on its own (virtual) timer; the upload then runs in real time.
    while (!done && !deadline.hasExpired()) {
        // The fixture's clock moves only while the send is waiting for the decision. Advancing it
        // during the upload would let virtual time run far ahead of a transfer that takes real
        // time.
        if (sender.notifier.state().sends.first().phase == WinDeviceSendPhase::Waiting)
            fixture.clock.advance(std::chrono::milliseconds(kDecisionPollStepMs));
        QTest::qWait(kWatchdogTickMs);
    }
    if (!done)
        qFatal("the send did not end");
    return watchdog.longestGapMs();
}

QString cliPath() { return qEnvironmentVariable("LUMADROP_BINARY_DIR") + "/src/lumadrop-cli"; }

QProcessEnvironment englishEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES outrank LANG, so they have to go before LANG can decide the language.
    // The tests compare the program's output with English text.
    environment.remove("LC_ALL");
    environment.remove("LC_MESSAGES");
    environment.insert("LANG", "en_US.UTF-8");
    return environment;
}

} // namespace

// Qt Test runs a _data slot first and then the slot of the same name once per row; a QSKIP in the
// _data slot skips that whole test. Each run builds its own fixture and temporary folders, so rows
// share nothing but the mounted folders.
class TestDesktopEdges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Links inside a folder that lead back to it or above it are not entered: the walk ends and sends
    // the files that are really there (a link to a file counts as that file).
    void folderWithLinkLoopSendsWhatIsThere() {
        QTemporaryDir root;
        const QString folder = root.filePath("album");
        QVERIFY(QDir().mkpath(folder + "/inner"));
        writeFile(folder + "/a.txt", "a");
        writeFile(folder + "/inner/b.txt", "b");
        // The first argument is the target, the second the link to create. loop leads from inner
        // back to album, self from inner to itself, and up from album to its parent, so following
        // any of them would walk the same folders again.
        QVERIFY(QFile::link(folder, folder + "/inner/loop"));
        QVERIFY(QFile::link(folder + "/inner", folder + "/inner/self"));
        QVERIFY(QFile::link(root.path(), folder + "/up"));
        QVERIFY(QFile::link(folder + "/a.txt", folder + "/inner/a-link.txt"));

        LoopWatchdog watchdog;
        QFuture<WinSendPayload> future = WinSendPayload::build(WinSendBasket().addFolder(folder), root.path());
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        QVERIFY2(watchdog.longestGapMs() <= kLongestFreezeMs, qPrintable(QString::number(watchdog.longestGapMs())));
        const WinSendPayload payload = future.result();
        QVERIFY(!payload.error);
        // Paths are compared relative to the album, which shows that a-link.txt is sent under its
        // own path and not under that of a.txt.
        QStringList names;
        for (const PickedFile& file : payload.files)
            names.append(QDir(folder).relativeFilePath(file.path));
        names.sort();
        QCOMPARE(names, QStringList({"a.txt", "inner/a-link.txt", "inner/b.txt"}));

        // And that is what arrives.
        ServerFixture fixture;
        // 2^40 bytes, so free space cannot decide the outcome. The cast matters, as shifting a
        // plain int by 40 bits is undefined.
        fixture.freeBytes = qint64(1) << 40;
        ReceiverWindow window(fixture);
        Sender sender(fixture.clock);
        QVERIFY(sendAndAccept(fixture, window, sender, payload.files) <= kLongestFreezeMs);
        QCOMPARE(sender.notifier.state().sends.first().phase, WinDeviceSendPhase::Sent);
        QStringList received = entriesOf(fixture.saveFolder());
        // The order is by character code: '-' comes before '.', so a-link.txt precedes a.txt. The
        // expected names also show that files from inner land directly in the save folder.
        received.sort();
        QCOMPARE(received, QStringList({"a-link.txt", "a.txt", "b.txt"}));
    }

    // Each row: something goes wrong between choosing a file and storing it. The sender names the reason,
    // the receiver's window says what happened when it was the receiver's trouble, and the save folder
    // holds nothing afterwards, not even a part file.
    void sendEdges_data() {
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<int>("change");
        QTest::addColumn<WinSendFailure>("failure");
        QTest::addColumn<std::optional<WinReceiveNote>>("receiverNote");
        const qint64 plenty = qint64(1) << 40;
        const QString full = mountedFolder("LUMADROP_FULL_DIR");
        const QString readOnly = mountedFolder("LUMADROP_READONLY_DIR");
        // An empty note means that sendEdges does not look at the receiver's window for that row.
        const std::optional<WinReceiveNote> notShown;
        QTest::newRow("file vanished") << QString() << plenty << int(Vanish) << WinSendFailure::FileChanged << notShown;
        QTest::newRow("file grew") << QString() << plenty << int(Grow) << WinSendFailure::FileChanged << notShown;
        QTest::newRow("file shrank") << QString() << plenty << int(Shrink) << WinSendFailure::FileChanged << notShown;
        QTest::newRow("too little free space announced")
            << QString() << qint64(1000) << int(Keep) << WinSendFailure::StorageFull
            << std::optional(WinReceiveNote::SaveFolderFull);
        // The reported free space is plentiful here, so the announcement gives no reason to refuse
        // and the failure has to come from the writing itself. In the row above, 1000 bytes are
        // reported for a file of 2097152.
        if (!full.isEmpty())
            QTest::newRow("file system fills up") << full << plenty << int(Keep) << WinSendFailure::StorageFull
                                                  << std::optional(WinReceiveNote::SaveFolderFull);
        if (!readOnly.isEmpty())
            QTest::newRow("read-only file system")
                << readOnly << plenty << int(Keep) << WinSendFailure::ReceiverCannotSave
                << std::optional(WinReceiveNote::SaveFolderNotWritable);
    }
    void sendEdges() {
        QFETCH(QString, saveFolder);
        QFETCH(qint64, freeBytes);
        QFETCH(int, change);
        QFETCH(WinSendFailure, failure);
        QFETCH(std::optional<WinReceiveNote>, receiverNote);

        ServerFixture fixture;
        fixture.freeBytes = freeBytes;
        if (!saveFolder.isEmpty())
            fixture.saveDirectory->setOverride(saveFolder);
        // The folder is expected to be empty at the end, so a mounted folder must also be empty
        // when the row starts.
        const QString folder = saveFolder.isEmpty() ? fixture.saveFolder() : saveFolder;
        ReceiverWindow window(fixture);
        Sender sender(fixture.clock);

        QTemporaryDir dir;
        const QString path = dir.filePath("photo.raw");
        writeFile(path, QByteArray(kLargerThanFullMount, 'p'));
        // The file changes while the receiver is deciding, after the sender announced it.
        const qint64 frozeMs =
            sendAndAccept(fixture, window, sender, {PickedFile{path, "photo.raw", kLargerThanFullMount}}, [&] {
                // The announced size stays 2097152 bytes. Grow makes the file 2097153, a single
                // byte more, and Shrink leaves 1048576.
                if (change == Vanish)
                    QFile::remove(path);
                else if (change == Grow)
                    QFile::resize(path, kLargerThanFullMount + 1);
                else if (change == Shrink)
                    QFile::resize(path, kLargerThanFullMount / 2);
            });
        QVERIFY2(frozeMs <= kLongestFreezeMs, qPrintable(QString::number(frozeMs)));

        const WinDeviceSend sent = sender.notifier.state().sends.first();
        QCOMPARE(sent.phase, WinDeviceSendPhase::Failed);
        QCOMPARE(sent.failure, std::optional(failure));
        const QString text = SendFailureText::text(AppLocalizations::english(), failure, QStringLiteral("Kitchen"));
        // Telling the user that the device is not reachable would hide the real reason, so that
        // text is rejected along with an empty one.
        QVERIFY(!text.isEmpty() && text != AppLocalizations::english().wtNotReachable());
        if (receiverNote) {
            // The sender's result can be in before the receiver's window has reached its end, so
            // the phase is waited for before the note is read.
            QTRY_COMPARE_WITH_TIMEOUT(window.state.state().phase(), WinReceivePhase::Done, 10000);
            QCOMPARE(window.state.state().note(), receiverNote);
            QVERIFY(!window.state.state().succeeded());
        }
        // The receiver undoes the transfer once the sender gives up on it; nothing half written stays.
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(folder), QStringList(), 10000);
    }

    // The command line on both sides, as separate processes: each says why the files were not saved.
    void commandLineSaveFolderTrouble_data() {
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("senderSays");
        const QString full = mountedFolder("LUMADROP_FULL_DIR");
        const QString readOnly = mountedFolder("LUMADROP_READONLY_DIR");
        if (full.isEmpty() || readOnly.isEmpty())
            QSKIP("needs the mounts of tst_desktopedges.run");
        const AppLocalizations& en = AppLocalizations::english();
        // The name must equal the n= value in the link below, since the sender's message is
        // expected to contain it.
        QTest::newRow("full") << full << "storage_full" << en.wtStorageFull("Receiver");
        QTest::newRow("read-only") << readOnly << "cannot_write" << en.wtReceiverCannotSave("Receiver");
    }
    void commandLineSaveFolderTrouble() {
        QFETCH(QString, saveFolder);
        QFETCH(QString, reason);
        QFETCH(QString, senderSays);

        QTemporaryDir profiles;
        QVERIFY(QDir().mkpath(profiles.filePath("receiver")));
        QProcess receiver;
        receiver.setProcessEnvironment(englishEnvironment());
        // Port 0 lets the system pick a free one, so the real port has to be taken from the
        // listening event.
        receiver.start(cliPath(), {"--config", profiles.filePath("receiver"), "--port", "0", "receive", "--accept-all",
                                   "--json", "--save-dir", saveFolder});
        // Runs on an early return from a failed QVERIFY too, and before the QProcess is destroyed
        // because it is declared after it.
        const auto stopReceiver = qScopeGuard([&receiver] {
            receiver.terminate();
            if (!receiver.waitForFinished(5000))
                receiver.kill();
        });
        const Json listening = waitForCliEvent(receiver, "listening");
        QVERIFY2(!listening.is_null(), receiver.readAllStandardError().constData());
        // The link carries the fingerprint without colons, so AB:CD would be written as ABCD.
        const QString link =
            QStringLiteral("lumadrop://peer?v=1&n=Receiver&c=0&p=%1&o=linux&f=%2&a=127.0.0.1")
                .arg(listening["port"].get<int>())
                .arg(QString::fromStdString(listening["fingerprint"].get<std::string>()).remove(QLatin1Char(':')));

        QTemporaryDir files;
        writeFile(files.filePath("photo.raw"), QByteArray(kLargerThanFullMount, 'p'));
        QProcess sender;
        sender.setProcessEnvironment(englishEnvironment());
        sender.start(cliPath(),
                     {"--config", profiles.filePath("sender"), "send", "--to", link, files.filePath("photo.raw")});
        const Json failed = waitForCliEvent(receiver, "failed");
        QVERIFY2(!failed.is_null(), receiver.readAllStandardError().constData());
        QCOMPARE(QString::fromStdString(failed["reason"].get<std::string>()), reason);
        QVERIFY(sender.waitForFinished(30000));
        QCOMPARE(sender.exitCode(), 1);
        const QString said = QString::fromUtf8(sender.readAllStandardOutput() + sender.readAllStandardError());
        QVERIFY2(said.contains(senderSays), qPrintable(said));
        QCOMPARE(entriesOf(saveFolder), QStringList());
    }

    // A profile that cannot be written to: the command line starts, says that nothing will be saved, and
    // still receives with an identity of its own for the run.
    void commandLineOnUnwritableProfile_data() {
        QTest::addColumn<QStringList>("profileArguments");
        QTest::addColumn<QString>("configHome");
        const QString profile = mountedFolder("LUMADROP_READONLY_PROFILE_DIR");
        if (profile.isEmpty())
            QSKIP("needs the mounts of tst_desktopedges.run");
        // This row names the folder directly. The next passes no profile argument and uses the
        // parent instead: for a profile at /m/ro/p, the configuration home becomes /m/ro.
        QTest::newRow("read-only profile folder") << QStringList{"--config", profile} << QString();
        // The default profile would be made in a configuration folder that cannot take it.
        QTest::newRow("read-only config home") << QStringList() << QFileInfo(profile).absolutePath();
    }
    void commandLineOnUnwritableProfile() {
        QFETCH(QStringList, profileArguments);
        QFETCH(QString, configHome);
        QTemporaryDir home;
        QProcessEnvironment environment = englishEnvironment();
        // An inherited value could point the program at another profile. HOME is replaced as well,
        // which keeps the run away from the settings of whoever starts it.
        environment.remove("LUMADROP_PROFILE_DIR");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? home.filePath("config") : configHome);

        QProcess identity;
        identity.setProcessEnvironment(environment);
        identity.start(cliPath(), profileArguments + QStringList{"identity", "--json"});
        QVERIFY(identity.waitForFinished(30000));
        const QByteArray warning = identity.readAllStandardError();
        QCOMPARE(identity.exitCode(), 0);
        QVERIFY2(warning.contains("cannot be written to: settings, trusted devices and a new identity will not be "
                                  "saved"),
                 warning.constData());
        // The warning went to standard error, so standard output has to be pure JSON. With these
        // arguments a parse error gives a discarded value and throws nothing.
        const Json shown = Json::parse(identity.readAllStandardOutput().toStdString(), nullptr, false);
        QVERIFY(!shown.is_discarded());
        QVERIFY(!shown["name"].get<std::string>().empty());
        QVERIFY(!shown["fingerprint"].get<std::string>().empty());
        QCOMPARE(shown["secretStore"], Json("memory"));

        QTemporaryDir inbox;
        QProcess receiver;
        receiver.setProcessEnvironment(environment);
        receiver.start(cliPath(), profileArguments + QStringList{"--port", "0", "receive", "--accept-all", "--json",
                                                                 "--save-dir", inbox.path()});
        const auto stopReceiver = qScopeGuard([&receiver] {
            receiver.terminate();
            if (!receiver.waitForFinished(5000))
                receiver.kill();
        });
        // The fingerprint for the link must come from this process: the identity is not saved, so
        // the one printed by the earlier identity run does not carry over.
        const Json listening = waitForCliEvent(receiver, "listening");
        QVERIFY2(!listening.is_null(), receiver.readAllStandardError().constData());
        QTemporaryDir files;
        writeFile(files.filePath("note.txt"), "kept");
        QProcess sender;
        sender.setProcessEnvironment(englishEnvironment());
        sender.start(
            cliPath(),
            {"--config", files.filePath("sender"), "send", "--to",
             QStringLiteral("lumadrop://peer?v=1&n=Receiver&c=0&p=%1&o=linux&f=%2&a=127.0.0.1")
                 .arg(listening["port"].get<int>())
                 .arg(QString::fromStdString(listening["fingerprint"].get<std::string>()).remove(QLatin1Char(':'))),
             files.filePath("note.txt")});
        QVERIFY(sender.waitForFinished(30000));
        QCOMPARE(sender.exitCode(), 0);
        QFile received(QDir(inbox.path()).filePath("note.txt"));
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), QByteArray("kept"));
    }

private:
    enum Change { Keep, Vanish, Grow, Shrink };
};

QTEST_GUILESS_MAIN(TestDesktopEdges)
#include "tst_desktopedges.moc"
