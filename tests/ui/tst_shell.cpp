/*
 * Checks the logic behind the shell by calling its classes directly: notices, page changes, the
 * can't-receive state, opening what arrived, the background light and the single-instance
 * handshake. Qt Test runs the private slots one by one, and a slot whose name ends in _data fills
 * the table that its namesake fetches row by row. Each test builds its own objects, so none
 * depends on what another left behind. Timed behaviour moves only when a test advances its virtual
 * clock, and the desktop is replaced by lambdas that record calls and return a chosen result. The
 * single-instance test is the exception, as it needs a real thread and a running event loop.
 */
#include "TempDir.h"
#include "core/VirtualClock.h"
#include "host/SingleInstance.h"
#include "l10n/AppLocalizations.h"
#include "receive/ServerStartFailure.h"
#include "receive/WinReceiveState.h"
#include "storage/InMemoryPreferencesStore.h"
#include "ui/AtmosphereClock.h"
#include "ui/ReceivedLocationOpener.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// Builds one side of a phase change for onReceiveChanged. An empty savedPath leaves the field at
// its default instead of storing an empty string, which is how a test expresses "never saved".
WinReceiveState stateIn(WinReceivePhase phase, bool succeeded = false, QString savedPath = {}) {
    WinReceiveState::Fields fields;
    fields.phase = phase;
    fields.succeeded = succeeded;
    if (!savedPath.isEmpty())
        fields.savedPath = savedPath;
    return WinReceiveState(fields);
}

// What arrived: got/a.txt and got/folder, beside a save folder that does not exist yet.
struct ReceivedTree {
    // mkpath makes got on the way to got/folder, so the file can then be created inside it. A
    // constructor cannot report failure to the test, so the result goes into created, which a test
    // verifies before using the tree.
    ReceivedTree() {
        QDir(dir.path()).mkpath("got/folder");
        QFile file(dir.file("got/a.txt"));
        created = file.open(QIODevice::WriteOnly);
    }
    // "file", "folder", "missing" (moved away) or "" (never saved).
    QString path(const QString& what) const {
        // The path for "missing" lies in a folder that does exist; only the item itself is absent.
        // Any other word gives a null string.
        return what == "file"      ? dir.file("got/a.txt")
               : what == "folder"  ? dir.file("got/folder")
               : what == "missing" ? dir.file("got/gone.txt")
                                   : QString();
    }

    TempDir dir;
    bool created = false;
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noticeTiming() {
        VirtualClock clock;
        SnackController snack(clock);
        snack.show("first", 4000);
        // Kept so that a late exit of the first notice can be played back further down.
        const int firstSerial = snack.serial();
        clock.advance(1000ms);
        // A second notice replaces the first at once: no exit, a new serial, a full new time.
        snack.show("second", 4000, "error");
        QVERIFY(snack.present());
        QVERIFY(!snack.leaving());
        QVERIFY(snack.serial() != firstSerial);
        QCOMPARE(snack.message(), QStringLiteral("second"));
        QCOMPARE(snack.tone(), QStringLiteral("error"));

        // Hovered, it stays up indefinitely; leaving gives it its full time again.
        clock.advance(3000ms);
        // The clock stands at 4000 ms, just when the first notice would have run out, so a timer
        // left over from it would show here. The second notice has used 3000 of its 4000 ms.
        snack.hoverEntered();
        clock.advance(60'000ms);
        QVERIFY(snack.present() && !snack.leaving());
        snack.hoverExited();
        // Had the countdown only been paused, the notice would go after the remaining 1000 ms. At
        // 3999 ms it is still up, and one more millisecond starts the exit.
        clock.advance(3999ms);
        QVERIFY(!snack.leaving());
        clock.advance(1ms);
        // Leaving and present are separate: the notice stays present while its exit runs, until
        // exitFinished arrives with the current serial.
        QVERIFY(snack.leaving());
        // The exit of an older notice does not remove this one.
        snack.exitFinished(firstSerial);
        QVERIFY(snack.present());
        snack.exitFinished(snack.serial());
        QVERIFY(!snack.present());
    }

    void noticeClickAndReducedMotion() {
        VirtualClock clock;
        SnackController snack(clock);
        snack.show("hello", 4000);
        // A click starts the same exit as a timeout, so exitFinished is still needed to remove the
        // notice.
        snack.clicked();
        QVERIFY(snack.leaving());
        snack.exitFinished(snack.serial());
        QVERIFY(!snack.present());

        // Under reduced motion the notice goes without an exit animation.
        snack.setProperty("reduceMotion", true);
        snack.show("still", 2000);
        // Here the timeout removes the notice by itself. With no animation nobody would call
        // exitFinished, so waiting for it would leave the notice up for good.
        clock.advance(2000ms);
        QVERIFY(!snack.present());
        QVERIFY(!snack.leaving());
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void escape_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("inTextInput");
        QTest::addColumn<bool>("dialogOpen");
        // False means the shell leaves the key to someone else, the text field or the dialog, and
        // the page must not change.
        QTest::addColumn<bool>("handled");
        QTest::newRow("settings page") << 1 << false << false << true;
        QTest::newRow("typing in a field") << 1 << true << false << false;
        QTest::newRow("dialog open") << 1 << false << true << false;
        QTest::newRow("transfer page") << 0 << false << false << false;
    }
    void escape() {
        QFETCH(int, page);
        QFETCH(bool, inTextInput);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, handled);
        ShellController shell(nullptr, nullptr, nullptr);
        shell.enter(page);
        QCOMPARE(shell.escapePressed(inTextInput, dialogOpen), handled);
        // A handled Escape ends on page 0; otherwise the page stays as entered. The row "dialog
        // open" therefore still expects page 1.
        QCOMPARE(shell.pageIndex(), handled ? 0 : page);
    }

    void initialIndexIsLimited() {
        ShellController shell(nullptr, nullptr, nullptr);
        // An index past the end is brought down to the last page, so 7 becomes 1.
        shell.enter(7);
        QCOMPARE(shell.pageIndex(), 1);
    }

    void incomingRequestBringsTheTransferPageBack() {
        ShellController shell(nullptr, nullptr, nullptr);
        shell.enter(1);
        QStringList opened;
        ReceivedLocationOpener::Desktop desktop;
        desktop.showItem = [&](const QString& path) {
            opened << path;
            return true;
        };
        // Both desktop actions share one recorder, so opened stays empty only if neither was
        // called.
        desktop.openFolder = desktop.showItem;
        shell.setDesktop(desktop);
        // It is the step from another phase into PendingRequest that changes the page, from 1 to
        // 0.
        shell.onReceiveChanged(stateIn(WinReceivePhase::Idle), stateIn(WinReceivePhase::PendingRequest));
        QCOMPARE(shell.pageIndex(), 0);
        // A change within the same phase (the countdown) does not move pages again.
        shell.openSettings();
        shell.onReceiveChanged(stateIn(WinReceivePhase::PendingRequest), stateIn(WinReceivePhase::PendingRequest));
        QCOMPARE(shell.pageIndex(), 1);
        // Without the container there is no open-on-complete preference: nothing opens.
        shell.onReceiveChanged(stateIn(WinReceivePhase::Receiving), stateIn(WinReceivePhase::Done, true, "/x"));
        QVERIFY(opened.isEmpty());
    }

    // Nothing is said before a start has been tried; after a failed one the title, the reason in the
    // catalogue's language and a retry that reaches the server; a start that succeeds clears them.
    void cantReceiveState_data() {
        QTest::addColumn<QString>("language");
        // The enum travels through the table as an int and is cast back when the failure is built.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("reason");
        using Kind = ServerStartFailure::Kind;
        QTest::newRow("port in use") << "en" << int(Kind::PortInUse) << ""
                                     << "Another program is using port 41234. Other devices can’t send here or "
                                        "see this computer until it’s free.";
        QTest::newRow("port in use, German") << "de" << int(Kind::PortInUse) << ""
                                             << "Ein anderes Programm verwendet Port 41234. Bis er frei ist, können "
                                                "andere Geräte nichts hierher senden und diesen Computer nicht sehen.";
        // The system's own text is placed in the brackets of the sentence; the other rows leave it
        // empty.
        QTest::newRow("listen error") << "en" << int(Kind::ListenError) << "The address is not available"
                                      << "The transfer port couldn’t be opened (The address is not available). "
                                         "Other devices can’t see this computer until it can receive.";
        QTest::newRow("no identity") << "en" << int(Kind::NoIdentity) << ""
                                     << "This computer’s security certificate couldn’t be loaded. Other devices "
                                        "can’t see it until it can receive.";
    }
    void cantReceiveState() {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QString, systemText);
        QFETCH(QString, reason);
        const AppLocalizations& texts = AppLocalizations::catalogueFor(language);
        ShellController shell(nullptr, nullptr, nullptr, &texts);
        int retries = 0;
        shell.setRetryReceiving([&retries] { ++retries; });
        QSignalSpy changed(&shell, &ShellController::receiveAvailabilityChanged);
        QVERIFY(!shell.cantReceive());
        QVERIFY(shell.cantReceiveReason().isEmpty());
        // Before a failure is known, a retry is not passed on to the callback.
        shell.retryReceiving();
        QCOMPARE(retries, 0);

        // The port given here is the one that the "port in use" rows expect in their text.
        const ServerStartFailure failure{ServerStartFailure::Kind(kind), 41234, systemText};
        shell.setServerState(false, failure);
        QVERIFY(shell.cantReceive());
        QVERIFY(!shell.serverRunning());
        QCOMPARE(shell.cantReceiveTitle(), texts.wtCantReceive());
        QCOMPARE(shell.cantReceiveReason(), reason);
        QCOMPARE(shell.retryReceivingLabel(), texts.wtTryAgain());
        shell.setServerState(false, failure); // the same answer again: nothing new to show
        QCOMPARE(changed.count(), 1);
        shell.retryReceiving();
        QCOMPARE(retries, 1);

        // Created after the failure, so it counts just the change from stopped to running.
        QSignalSpy running(&shell, &ShellController::serverRunningChanged);
        shell.setServerState(true, failure); // a reason beside a running server is stale
        QVERIFY(!shell.cantReceive());
        QVERIFY(shell.serverRunning());
        QVERIFY(shell.cantReceiveReason().isEmpty());
        QCOMPARE(running.count(), 1);
        // Two changes in all: the failure appearing and the failure being cleared. The repeated
        // answer added none.
        QCOMPARE(changed.count(), 2);
        // With the server running, a retry is again not passed on, so the count stays at 1.
        shell.retryReceiving();
        QCOMPARE(retries, 1);
    }

    void receivedLocation_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("fileManager");
        // A key rather than a path, because the temporary folder is known only once the test runs;
        // the table named want turns it into the real call.
        QTest::addColumn<QString>("expected");
        QTest::newRow("file, file manager present") << "file" << true << "show file";
        // When showItem returns false, the opener falls back to the folder that holds the file.
        QTest::newRow("file, no file manager") << "file" << false << "open folder-of-file";
        QTest::newRow("folder") << "folder" << true << "open folder";
        QTest::newRow("moved away") << "missing" << true << "open save";
        QTest::newRow("no path") << "" << true << "open save";
    }
    void receivedLocation() {
        QFETCH(QString, what);
        QFETCH(bool, fileManager);
        QFETCH(QString, expected);
        const ReceivedTree tree;
        QVERIFY(tree.created);
        const TempDir& dir = tree.dir;
        InMemoryPreferencesStore prefs;
        prefs.setString("win_save_path", dir.file("save/here"));
        QStringList calls;
        ReceivedLocationOpener::Desktop desktop;
        desktop.showItem = [&](const QString& f) {
            // Only a successful show is recorded, so the row without a file manager expects a
            // single entry, the folder that was opened instead.
            if (fileManager)
                calls << "show " + f;
            return fileManager;
        };
        desktop.openFolder = [&](const QString& f) {
            calls << "open " + f;
            return true;
        };
        ReceivedLocationOpener opener(&prefs, desktop);
        const QString path = tree.path(what);
        QVERIFY(opener.open(path));
        const QHash<QString, QString> want{
            {"show file", "show " + dir.file("got/a.txt")},
            {"open folder-of-file", "open " + dir.file("got")},
            {"open folder", "open " + dir.file("got/folder")},
            {"open save", "open " + dir.file("save/here")},
        };
        // The whole list is compared, so an extra call fails the test as much as a wrong one.
        QCOMPARE(calls, QStringList{want.value(expected)});
        // The save folder is made when it is opened.
        QCOMPARE(QFileInfo(dir.file("save/here")).isDir(), expected == "open save");
    }

    // "Show in folder" and opening what arrived: a desktop that cannot show it ends in a notice, never in
    // silence; an item that is gone or was never saved says so without asking the desktop.
    void receivedItemNotices_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<bool>("opener");
        // Counts every request to the desktop, failed ones included. A file that cannot be shown
        // costs 2: showItem, then openFolder for its folder.
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("notice");
        const QString failed = QStringLiteral("error: Couldn’t open the received item.");
        QTest::newRow("shown") << "show"
                               << "file" << true << false << 1 << "";
        QTest::newRow("folder of the file opened") << "show"
                                                   << "file" << false << true << 2 << "";
        QTest::newRow("neither works") << "show"
                                       << "file" << false << false << 2 << failed;
        // A folder goes straight to openFolder, so there is one request and nothing to fall back
        // on.
        QTest::newRow("folder not opened") << "show"
                                           << "folder" << true << false << 1 << failed;
        QTest::newRow("moved away") << "show"
                                    << "missing" << true << true << 0
                                    << "info: The received item is no longer at that location.";
        QTest::newRow("never saved") << "show"
                                     << "" << true << true << 0
                                     << "error: The received item’s location is unavailable.";
        QTest::newRow("open on completion fails") << "open"
                                                  << "file" << false << false << 2 << failed;
        // Unlike "show", which reports a missing item without asking the desktop, "open" turns to
        // the save folder, so one request is made and its failure gives the notice.
        QTest::newRow("save folder not opened") << "open"
                                                << "missing" << true << false << 1 << failed;
    }
    void receivedItemNotices() {
        QFETCH(QString, action);
        QFETCH(QString, what);
        QFETCH(bool, fileManager);
        QFETCH(bool, opener);
        QFETCH(int, calls);
        QFETCH(QString, notice);
        const ReceivedTree tree;
        QVERIFY(tree.created);
        const TempDir& dir = tree.dir;
        InMemoryPreferencesStore prefs;
        prefs.setString("win_save_path", dir.file("save"));
        ShellController shell(nullptr, nullptr, &prefs, &AppLocalizations::english());
        int asked = 0;
        ReceivedLocationOpener::Desktop desktop;
        desktop.showItem = [&](const QString&) {
            ++asked;
            return fileManager;
        };
        desktop.openFolder = [&](const QString&) {
            ++asked;
            return opener;
        };
        shell.setDesktop(desktop);
        QStringList notices;
        // A QCOMPARE that fails in here leaves only the lambda, though the test is still marked as
        // failed. The text is then not collected either.
        connect(&shell, &ShellController::notice, [&](const QString& message, const QString& tone, int ms) {
            QCOMPARE(ms, ShellController::kNoticeMs);
            notices << tone + ": " + message;
        });
        const QString path = tree.path(what);
        if (action == "show") {
            // showReceivedItem takes no path; it uses the one the shell received with the Done
            // state. The "open" action is handed its path directly.
            shell.onReceiveChanged(stateIn(WinReceivePhase::Receiving), stateIn(WinReceivePhase::Done, true, path));
            shell.showReceivedItem();
        } else {
            shell.openReceivedLocation(path);
        }
        QCOMPARE(asked, calls);
        QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    }

    void saveFolderFallsBackToDownloads() {
        InMemoryPreferencesStore prefs;
        // A stored empty string counts as no choice, just as a missing entry would.
        prefs.setString("win_save_path", "");
        // The desktop actions can stay unset, since saveFolder only works out a path.
        ReceivedLocationOpener opener(&prefs, {});
        QCOMPARE(opener.saveFolder(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("Lumadrop"));
    }

    void atmosphereContinuesWhereItStood() {
        VirtualClock clock;
        AtmosphereClock atmosphere(clock);
        QCOMPARE(atmosphere.phaseA(), AtmosphereClock::kStartA);
        atmosphere.setActive(true);
        clock.advance(8300ms);
        // Compared with a tolerance, because the phase is a floating-point value.
        QVERIFY(qAbs(atmosphere.phaseA() - (0.1 + 0.18)) < 1e-9);
        // Hidden for a minute: no ticks, and the light continues without a jump.
        atmosphere.setActive(false);
        const double stood = atmosphere.phaseA();
        clock.advance(60'000ms);
        QCOMPARE(atmosphere.phaseA(), stood);
        // Inactive means that the timer is gone, not merely that its ticks are ignored.
        QCOMPARE(clock.activeTimerCount(), 0);
        atmosphere.setActive(true);
        QCOMPARE(atmosphere.phaseA(), stood);
        // Attached after setActive, so that only real ticks are counted. Advancing by ten tick
        // lengths at once must still give ten signals.
        QSignalSpy ticks(&atmosphere, &AtmosphereClock::phasesChanged);
        clock.advance(std::chrono::milliseconds(10 * AtmosphereClock::kTickMs));
        QCOMPARE(ticks.size(), 10); // one a step
    }

    void atmosphereUnderReducedMotionStandsStill() {
        VirtualClock clock;
        AtmosphereClock atmosphere(clock);
        atmosphere.setActive(true);
        // Lets the light move away from its start, so that the reset below has something to undo.
        clock.advance(5000ms);
        // Positions are scaled to -1 to 1 around the centre: (100, 50) in 200 by 100 gives 0 and
        // 0, while the top right corner (200, 0) gives 1 and -1.
        atmosphere.pointerMoved(100, 50, 200, 100);
        QCOMPARE(atmosphere.pointerX(), 0.0);
        QCOMPARE(atmosphere.pointerY(), 0.0);
        atmosphere.pointerMoved(200, 0, 200, 100);
        QCOMPARE(atmosphere.pointerX(), 1.0);
        QCOMPARE(atmosphere.pointerY(), -1.0);
        // Switched on while active, it puts the phases back to their start values, centres the
        // pointer and stops the timer.
        atmosphere.setReduced(true);
        QCOMPARE(atmosphere.phaseA(), AtmosphereClock::kStartA);
        QCOMPARE(atmosphere.phaseB(), AtmosphereClock::kStartB);
        QCOMPARE(atmosphere.pointerX(), 0.0);
        // This corner would give -1 if movement still counted; under reduced motion it is ignored.
        atmosphere.pointerMoved(0, 0, 200, 100);
        QCOMPARE(atmosphere.pointerX(), 0.0);
        QCOMPARE(clock.activeTimerCount(), 0);
        QVERIFY(!atmosphere.ticking());
    }

    void singleInstance() {
        TempDir dir;
        // A killed first instance left its socket file behind.
        QFile stale(QDir(dir.path()).filePath(QString(SingleInstance::kName) + ".socket"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        SingleInstance first(dir.path());
        // Must succeed although a file already lies at the socket's path.
        QVERIFY(first.acquire());
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        SingleInstance second(dir.path());
        QVERIFY(!second.acquire());
        // The first answers on its event loop, so the second's blocking connect runs on another thread.
        bool notified = false;
        std::thread later([&] { notified = second.notifyFirst(); });
        // Waiting this way keeps the event loop running, which the first instance needs in order
        // to answer the thread.
        QTRY_COMPARE(shown.size(), 1);
        // The thread writes notified, so it may be read only after the join.
        later.join();
        QVERIFY(notified);
    }

    void singleInstanceWithoutAFirstOne() {
        TempDir dir;
        SingleInstance lone(dir.path());
        // Nobody has called acquire in this folder, so there is nothing to connect to and the call
        // reports false.
        QVERIFY(!lone.notifyFirst());
    }
};

// Supplies main and runs the slots. The .moc file is included below because a class with Q_OBJECT
// is defined in this source file rather than in a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
