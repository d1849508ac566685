/*
 * Exercises LocalScreenController without a window: a test pushes devices, incoming transfers and
 * batch states into it, calls the actions a user would trigger, then reads back labels, stages,
 * selection and notices. Page wires the controller to a basket, preferences and a send batch,
 * which share one VirtualClock, so timing is checked by advancing that clock and not by waiting.
 * Payload building does run on real worker threads, so tests that send must let the event loop and
 * the thread pool finish before they look at results or temporary folders.
 */
#include "core/VirtualClock.h"
#include "identity/DeviceNameUtils.h"
#include "l10n/AppLocalizations.h"
#include "platform/StartupRegistration.h"
#include "receive/WinReceiveState.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinTextItem.h"
#include "settings/GeneralPrefsNotifier.h"
#include "storage/InMemoryPreferencesStore.h"
#include "ui/LocalScreenController.h"

#include "SenderB.h"
#include "TempDir.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

// Lets the data table store a batch state in a QVariant for addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(lumadrop::WinSendBatchState)

namespace {

// Satisfies the preferences' constructor and reports success without changing any startup entry on
// the machine running the tests.
struct NoStartup : StartupRegistration {
    bool setEnabled(bool) override { return true; }
};

LocalDevice device(int i, const QString& ip = {}) {
    LocalDevice d;
    d.name = QStringLiteral("Device %1").arg(i);
    d.ip = ip.isEmpty() ? QStringLiteral("10.0.0.%1").arg(i) : ip;
    d.port = 1; // nothing listens there: a send to it fails at once
    return d;
}

// Replaces just the device list; the other fields keep what a default DiscoveredDevices holds.
DiscoveredDevices listed(const QList<LocalDevice>& devices) { return DiscoveredDevices().copyWith(devices); }

// Built on device(i), so a batch entry has the same address as the listed device with that number.
WinDeviceSend entry(int i, WinDeviceSendPhase phase) {
    return WinDeviceSend::fresh(device(i)).copyWith({.phase = phase});
}

// The saved path stays at its default unless one is given. Done with succeeded left false stands
// for a failed receive, as in the "receive failed" row below.
WinReceiveState incoming(WinReceivePhase phase, const QString& savedPath = {}, bool succeeded = false) {
    WinReceiveState::Fields fields;
    fields.phase = phase;
    fields.succeeded = succeeded;
    if (!savedPath.isEmpty())
        fields.savedPath = savedPath;
    return WinReceiveState(fields);
}

// The path need not exist and the size is simply claimed, so size limits can be tested without
// writing large files.
PickedFile picked(const QString& name, qint64 size) { return {QStringLiteral("/data/") + name, name, size}; }

// Lets a payload build finish: worker, continuation on the event loop, then any discard it started.
void settlePayload() {
    // One pass is not enough: the continuation run by processEvents may queue a discard on the
    // pool, and only the next pass waits for that job.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// A page on real holders: the basket, the general preferences in memory and a send batch from identity B.
struct Page {
    // The members below are already constructed when this body runs, so their addresses can be
    // handed to the controller.
    Page() {
        // Holders passed as null feed nothing into the page; tests supply the device list and
        // incoming state themselves through devicesChanged and incomingChanged.
        page = std::make_unique<LocalScreenController>(
            LocalScreenController::Holders{&selection, batch.get(), nullptr, nullptr, &prefs, nullptr, nullptr}, clock,
            &AppLocalizations::english());
        // Payload folders are created under this test's own directory, where tempEntries() can see
        // whether one was left behind.
        page->setTempRoot(temp.path());
        // Each notice is kept as "tone: message", for example "info: Text copied to clipboard.". A
        // failed QCOMPARE returns from the lambda, so a notice with another duration is reported
        // and not recorded.
        QObject::connect(page.get(), &LocalScreenController::notice, page.get(),
                         [this](const QString& message, const QString& tone, int ms) {
                             QCOMPARE(ms, 4000);
                             notices << tone + QStringLiteral(": ") + message;
                         });
    }
    // The controller goes first because it was given raw pointers to the batch and the basket.
    // Both resets also work on a pointer that a test has already emptied.
    ~Page() {
        // The batch discards its payload's folder on a worker thread: let that end before the folder goes.
        page.reset();
        batch.reset();
        settlePayload();
    }
    // Lists the top level only; an empty result shows that no payload folder remains.
    QStringList tempEntries() const { return QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    // Declaration order matters: members are initialised from top to bottom, and the preferences,
    // basket, sender and batch take references to members above them.
    VirtualClock clock;
    TempDir temp;
    InMemoryPreferencesStore store;
    NoStartup startup;
    GeneralPrefsNotifier prefs{store, startup};
    WinSelectionNotifier selection{clock};
    SenderB sender{clock};
    DeviceNameUtils names{store};
    // Held by pointer, like the page, so the destructor can end it before the directory and the
    // clock go away.
    std::unique_ptr<WinSendBatchNotifier> batch =
        std::make_unique<WinSendBatchNotifier>(*sender.identity, clock, *sender.cancels, names);
    std::unique_ptr<LocalScreenController> page;
    // The notice handler writes here through the captured Page, so the controller must be gone
    // before this list is destroyed; the explicit reset in the destructor ensures that.
    QStringList notices;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for its namesake. Tests build their own Page, so no basket, clock or notice carries over between
// them.
class TestLocalScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void discoveryWindowAndRefresh() {
        Page p;
        LocalScreenController& page = *p.page;
        QVERIFY(page.scanning());
        // Pins the window's length from both sides: still open at 3199 ms, closed at 3200 ms.
        p.clock.advance(3199ms);
        QVERIFY(page.scanning());
        p.clock.advance(1ms);
        QVERIFY(!page.scanning());
        QCOMPARE(page.statusLine(), QStringLiteral("Keep Lumadrop open on the other devices."));

        // A refresh opens the window again and settles 900 ms after discovery answered.
        page.refresh();
        QVERIFY(page.refreshing());
        QVERIFY(page.scanning());
        QCOMPARE(page.statusLine(), QStringLiteral("Looking for devices on your local network."));
        page.refresh(); // overlapping refreshes are ignored
        // The same boundary check for the refresh indicator: 899 ms is too early, 900 ms ends it.
        p.clock.advance(899ms);
        QVERIFY(page.refreshing());
        p.clock.advance(1ms);
        QVERIFY(!page.refreshing());
        // 900 + 2300 = 3200 ms since the refresh, so the reopened window lasts as long as the
        // first one.
        p.clock.advance(2300ms);
        QVERIFY(!page.scanning());

        // A list with a device closes the window's timer: a list that later empties still reads "looking".
        Page q;
        // The device arrives inside the window, and the next 5000 ms run well past its 3200 ms
        // limit. Scanning still reads true because the timer no longer ends it.
        q.clock.advance(1000ms);
        q.page->devicesChanged(listed({device(1)}));
        q.clock.advance(5000ms);
        QVERIFY(q.page->scanning());
        q.page->devicesChanged(listed({}));
        QCOMPARE(q.page->statusLine(), QStringLiteral("Looking for devices on your local network."));
    }

    // Column names must match the names used by QFETCH and QTEST in stageAndIntensity(), since
    // they are looked up as strings at run time.
    void stageAndIntensity_data() {
        QTest::addColumn<bool>("receiveView");
        QTest::addColumn<WinReceiveState>("incoming");
        QTest::addColumn<WinSendBatchState>("batch");
        QTest::addColumn<bool>("content");
        QTest::addColumn<LocalScreenController::Stage>("stage");
        QTest::addColumn<double>("intensity");
        using R = WinReceivePhase;
        using P = WinDeviceSendPhase;
        using S = LocalScreenController::Stage;
        const WinSendBatchState none;
        // One device in Sending is enough for full intensity even while another waits. With
        // Preparing and Waiting alone, the next state, the expected value falls to 0.45.
        const WinSendBatchState sending{{entry(1, P::Sending), entry(2, P::Waiting)}, 1};
        const WinSendBatchState waiting{{entry(1, P::Preparing), entry(2, P::Waiting)}, 1};
        // Every device has ended here. A single Sent entry selects 0.58 despite the failure beside
        // it; with no Sent entry, as in noneSent, the result is 0.28.
        const WinSendBatchState someSent{{entry(1, P::Sent), entry(2, P::Failed)}, 1};
        const WinSendBatchState noneSent{{entry(1, P::Cancelled)}, 1};
        QTest::newRow("ready to receive") << true << incoming(R::Idle) << none << true << S::ReceiveStage << 0.34;
        // The receive view takes precedence: a running batch and a filled basket are both passed
        // in, yet the pending request decides stage and intensity.
        QTest::newRow("pending") << true << incoming(R::PendingRequest) << sending << true << S::ReceiveStage << 0.52;
        QTest::newRow("receiving") << true << incoming(R::Receiving) << none << false << S::ReceiveStage << 0.90;
        QTest::newRow("received") << true << incoming(R::Done, {}, true) << none << false << S::ReceiveStage << 0.62;
        QTest::newRow("receive failed") << true << incoming(R::Done) << none << false << S::ReceiveStage << 0.30;
        QTest::newRow("sending") << false << incoming(R::Idle) << sending << true << S::DeckStage << 1.0;
        QTest::newRow("waiting for approval") << false << incoming(R::Idle) << waiting << true << S::DeckStage << 0.45;
        QTest::newRow("finished, some sent") << false << incoming(R::Idle) << someSent << true << S::DeckStage << 0.58;
        QTest::newRow("finished, none sent") << false << incoming(R::Idle) << noneSent << true << S::DeckStage << 0.28;
        // With no batch, the basket decides between the last two rows: content gives the deck at
        // 0.42, no content the empty stage at 0.05.
        QTest::newRow("collected") << false << incoming(R::Idle) << none << true << S::DeckStage << 0.42;
        QTest::newRow("nothing") << false << incoming(R::Idle) << none << false << S::EmptyStage << 0.05;
    }
    // Both functions under test are static and depend on their arguments alone, so no Page is
    // needed. The doubles are compared with Qt's tolerance, not bit for bit.
    void stageAndIntensity() {
        QFETCH(bool, receiveView);
        QFETCH(WinReceiveState, incoming);
        QFETCH(WinSendBatchState, batch);
        QFETCH(bool, content);
        QTEST(LocalScreenController::stageFor(receiveView, content), "stage");
        QTEST(LocalScreenController::intensityFor(receiveView, incoming, batch, content), "intensity");
    }

    void modeAndIncomingRequest() {
        Page p;
        LocalScreenController& page = *p.page;
        QCOMPARE(page.stage(), LocalScreenController::EmptyStage);
        page.toggleSendOptions();
        QVERIFY(page.sendOptions());
        QVERIFY(page.closeOptions()); // Escape
        // The return value tells whether anything was open to close, so a second Escape is
        // reported as unused.
        QVERIFY(!page.closeOptions());

        // Surrounding spaces are trimmed before the text is stored: "  milk  " becomes "milk".
        page.addComposedText(QStringLiteral("  list "), QStringLiteral("  milk  "));
        QCOMPARE(page.stage(), LocalScreenController::DeckStage);
        // Going from the empty stage to the deck stays within send mode, so there is no direction
        // to animate. Entering receive gives 1 and returning to send gives -1.
        QCOMPARE(page.stageDirection(), 0);
        QCOMPARE(p.selection.state().texts().first().text(), QStringLiteral("milk"));

        // A request arriving in send mode takes the page to receive; the basket stays untouched.
        page.toggleAddOptions();
        // The add options were opened just before, to show that an incoming request also closes
        // them.
        page.incomingChanged(incoming(WinReceivePhase::PendingRequest));
        QCOMPARE(page.mode(), LocalScreenController::ReceiveMode);
        QCOMPARE(page.stage(), LocalScreenController::ReceiveStage);
        QCOMPARE(page.stageDirection(), 1);
        QVERIFY(!page.addOptions());
        QVERIFY(!page.modeDockEnabled());
        // While the request is pending the mode is locked, so this call has no effect.
        page.setMode(LocalScreenController::SendMode);
        QCOMPARE(page.mode(), LocalScreenController::ReceiveMode);
        page.addComposedText({}, QStringLiteral("more")); // not editable now
        QCOMPARE(p.selection.state().itemCount(), 1);

        // The end of the request does not send the user back: the page stays on receive until the
        // mode is set, which is possible again now.
        page.incomingChanged(incoming(WinReceivePhase::Idle));
        QCOMPARE(page.stage(), LocalScreenController::ReceiveStage);
        page.setMode(LocalScreenController::SendMode);
        QCOMPARE(page.stage(), LocalScreenController::DeckStage);
        QCOMPARE(page.stageDirection(), -1);
        QCOMPARE(p.selection.state().itemCount(), 1);

        // Adding items leaves receive mode.
        page.setMode(LocalScreenController::ReceiveMode);
        page.addComposedText({}, QStringLiteral("x"));
        QCOMPARE(page.mode(), LocalScreenController::SendMode);
    }

    void deviceSelection() {
        Page p;
        LocalScreenController& page = *p.page;
        QList<LocalDevice> devices;
        // One device more than the limit of 20. Toggling runs in list order, so the 21st is the
        // one refused, with a single notice.
        for (int i = 1; i <= 21; ++i)
            devices << device(i);
        page.devicesChanged(listed(devices));
        for (const LocalDevice& d : std::as_const(devices))
            page.toggleDevice(d.ip);
        QCOMPARE(page.selection().size(), 20);
        QVERIFY(!page.selection().contains(devices.last().ip));
        QCOMPARE(p.notices, QStringList{"info: You can send to up to 20 devices at once."});
        QVERIFY(page.atLimit());
        QCOMPARE(page.statusLine(), QStringLiteral("20-device limit reached."));
        // Deselecting still works at the limit: 20 - 1 = 19.
        page.toggleDevice(devices.first().ip);
        QCOMPARE(page.selection().size(), 19);

        // Devices that leave the list leave the selection, except while a batch exists.
        page.devicesChanged(listed(devices.mid(0, 3)));
        // Devices 1 to 3 are still listed, but device 1 was deselected above, so only 2 and 3
        // remain chosen.
        QCOMPARE(page.selection(), (QStringList{devices[1].ip, devices[2].ip}));
        page.batchChanged({{entry(2, WinDeviceSendPhase::Sending)}, 1});
        // The list is now empty, yet both chosen devices stay because the batch set above still
        // exists.
        page.devicesChanged(listed({}));
        QCOMPARE(page.selection().size(), 2);
        page.toggleDevice(devices[1].ip); // no taps during a batch
        QCOMPARE(page.selection().size(), 2);
        page.refresh(); // nor refreshes
        QVERIFY(!page.refreshing());
    }

    void orbs() {
        Page p;
        LocalScreenController& page = *p.page;
        page.devicesChanged(listed({device(1), device(2)}));
        page.toggleDevice(device(2).ip);
        // The key joins the addresses in row order, so it changes when a device enters, leaves or
        // moves.
        QCOMPARE(page.orbRowKey(), QStringLiteral("10.0.0.1|10.0.0.2"));
        const DeviceOrbRow second = page.orbs().at(1);
        QCOMPARE(second.status, QStringLiteral("Selected"));
        // U+2068 and U+2069 isolate the name's text direction, so a right-to-left name cannot
        // reorder the words around it.
        QCOMPARE(second.accessibleName, QStringLiteral("\u2068Device 2\u2069, selected"));
        QVERIFY(second.tappable);

        // During a batch the row shows the batch's devices, untappable, with their phases.
        WinDeviceSend lost = entry(3, WinDeviceSendPhase::Failed);
        lost.failure = WinSendFailure::Other;
        page.batchChanged({{entry(2, WinDeviceSendPhase::Sent), lost}, 1});
        QCOMPARE(page.orbRowKey(), QStringLiteral("10.0.0.2|10.0.0.3"));
        const DeviceOrbRow failedOrb = page.orbs().at(1);
        QCOMPARE(failedOrb.status, QStringLiteral("Failed"));
        QCOMPARE(failedOrb.phase, QStringLiteral("failed"));
        QCOMPARE(failedOrb.failureText, QStringLiteral("Couldn’t connect. Is Lumadrop open on the other device?"));
        QCOMPARE(failedOrb.accessibleName, QStringLiteral("\u2068Device 3\u2069, Failed"));
        QVERIFY(!failedOrb.tappable);
        QCOMPARE(page.footer().main, QStringLiteral("1 sent · 1 failed"));
        QCOMPARE(page.batchLine().text, QStringLiteral("Transfer finished · 1/2 sent"));
        // Only device 2 was tapped, but the pill counts the batch's two devices while the batch
        // exists.
        QCOMPARE(page.countPill(), QStringLiteral("Selected 2/20"));
    }

    // Two devices with one name are two orbs, told apart by their addresses (on screen and when spoken).
    void orbsWithTheSameName() {
        Page p;
        LocalScreenController& page = *p.page;
        // Same name as device(1), "Device 1", but another address. Selection goes by address, so
        // toggling this one must leave the other alone.
        LocalDevice twin = device(1, QStringLiteral("10.0.0.9"));
        page.devicesChanged(listed({device(1), twin, device(2)}));
        page.toggleDevice(twin.ip);
        const QList<DeviceOrbRow> orbs = page.orbs();
        QCOMPARE(orbs.size(), 3);
        // An unselected twin shows its address as its status. The selected twin speaks the address
        // in brackets, and "Device 2", whose name is unique, gets none.
        QCOMPARE(orbs.at(0).status, QStringLiteral("\u206810.0.0.1\u2069"));
        QCOMPARE(orbs.at(1).accessibleName, QStringLiteral("\u2068Device 1\u2069 (10.0.0.9), selected"));
        QVERIFY(orbs.at(1).selected && !orbs.at(0).selected);
        QCOMPARE(orbs.at(2).accessibleName, QStringLiteral("\u2068Device 2\u2069, available"));
    }

    // The badge takes the first user-perceived character of the trimmed name, in upper case. A
    // blank name falls back to "L".
    void badgeLetter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("plain") << "  kitchen"
                               << "K";
        QTest::newRow("blank") << "   "
                               << "L";
        // The letter and its accent are two code units that must stay together, so taking the
        // first QChar would lose the accent.
        QTest::newRow("combining mark") << "e\u0301cole"
                                        << "E\u0301";
        // Thumb and skin tone take two UTF-16 units each, so this one visible character is four
        // units long and must not be cut.
        QTest::newRow("emoji") << "👍🏽 desk"
                               << "👍🏽";
    }
    void badgeLetter() {
        QFETCH(QString, name);
        QTEST(LocalScreenController::badgeLetterFor(name), "letter");
    }

    void largeFileCheck() {
        Page p;
        LocalScreenController& page = *p.page;
        p.prefs.setFileSizeWarning(QStringLiteral("100 MB"));
        // 100 x 1024 x 1024 = 104857600 bytes, exactly the limit. Only files above it raise the
        // question, as the file one byte larger below does.
        page.addFiles({picked("exact.bin", 104857600)});
        QVERIFY(!page.largeFileQuestion());
        QCOMPARE(p.selection.state().files().size(), 1);

        // One oversized file holds back the whole addition until the question is answered,
        // including the small file next to it.
        page.addFiles({picked("small.txt", 10), picked("big.bin", 104857601)});
        QVERIFY(page.largeFileQuestion());
        QCOMPARE(page.largeFileBody(), QStringLiteral("1 file is larger than your 100 MB warning limit."));
        QCOMPARE(page.largeFileLines(), QStringList{"\u2068big.bin\u2069 (100.0 MB)"});
        page.answerLargeFiles(false);
        QVERIFY(!page.largeFileQuestion());
        QCOMPARE(p.selection.state().files().size(), 1); // the small one was not added either

        page.addFiles({picked("small.txt", 10), picked("big.bin", 104857601)});
        page.answerLargeFiles(true);
        // The first file plus the two just confirmed make 3.
        QCOMPARE(p.selection.state().files().size(), 3);

        QList<PickedFile> many;
        // 2 GiB each. The long long literal matters, as 2 << 30 does not fit in a 32-bit int.
        for (int i = 0; i < 7; ++i)
            many << picked(QStringLiteral("f%1").arg(i), 2LL << 30);
        page.addFiles(many);
        QCOMPARE(page.largeFileBody(), QStringLiteral("7 files are larger than your 100 MB warning limit."));
        // Five files are named and the other two are summed up in one line: 5 + 1 = 6 lines for 7
        // files.
        QCOMPARE(page.largeFileLines().size(), 6);
        QCOMPARE(page.largeFileLines().first(), QStringLiteral("\u2068f0\u2069 (2.00 GB)"));
        QCOMPARE(page.largeFileLines().last(), QStringLiteral("+2 more"));

        p.prefs.setFileSizeWarning(QStringLiteral("Off"));
        // Declining drops the seven files still waiting, so the count below is 3 + 7 = 10 and not
        // 17.
        page.answerLargeFiles(false);
        page.addFiles(many);
        QVERIFY(!page.largeFileQuestion());
        QCOMPARE(p.selection.state().files().size(), 10);
    }

    void pasteAndDrop() {
        Page p;
        LocalScreenController& page = *p.page;
        // Text made of nothing but white space counts as no text, so the basket stays empty.
        page.pasteText(QStringLiteral("   \n"));
        QCOMPARE(p.notices, QStringList{"info: The clipboard doesn’t contain text."});
        QVERIFY(p.selection.state().isEmpty());

        // 2,000 characters over the limit: the first 10,000 are kept, and the notice speaks of
        // shortening instead of plain success.
        page.pasteText(QString(12000, QLatin1Char('x')));
        QCOMPARE(p.selection.state().texts().first().text(), QString(10000, QLatin1Char('x')));
        QCOMPARE(p.notices.last(), QStringLiteral("info: Text shortened to 10,000 characters"));
        page.pasteText(QStringLiteral(" short "));
        QCOMPARE(p.notices.last(), QStringLiteral("success: Clipboard text added."));

        // A folder and a missing path: the folder goes in, no notice; only missing paths: an error.
        page.setMode(LocalScreenController::ReceiveMode);
        p.notices.clear();
        page.drop({p.temp.path(), p.temp.file(QStringLiteral("missing"))});
        QCOMPARE(p.selection.state().folders(), QStringList{p.temp.path()});
        QCOMPARE(page.mode(), LocalScreenController::SendMode);
        QVERIFY(p.notices.isEmpty());
        // The folder added before remains in the basket; the error concerns this drop alone.
        page.drop({p.temp.file(QStringLiteral("missing"))});
        QCOMPARE(p.notices, QStringList{"error: None of the dropped items could be opened."});
    }

    // Hostile sizes at the page's edges: each is answered with a notice at once and the basket keeps what
    // it had. The page works on the GUI thread, so each call's duration is how long the window froze.
    void hostileDropsAndPastes() {
        constexpr qint64 kLongestFreezeMs = 100;
        Page p;
        LocalScreenController& page = *p.page;
        QElapsedTimer took;
        // Reads the timer when called, so the figure in a failure message can be slightly higher
        // than the one that was compared.
        const auto frozeMs = [&took] { return took.elapsed(); };

        QStringList many;
        // None of these paths exists. The expected notice is still about the count, so the limit
        // has to be checked before the paths are looked up one by one.
        for (int i = 0; i < 100'000; ++i)
            many << p.temp.file(QStringLiteral("dropped-%1").arg(i));
        const QString tooMany =
            QStringLiteral("error: Too many files to send at once (100000; the limit is 1024). Send them in smaller "
                           "groups or as a zip archive.");
        took.start();
        page.drop(many);
        QVERIFY2(frozeMs() < kLongestFreezeMs, qPrintable(QString::number(frozeMs())));
        took.start();
        // The file picker's entry point must refuse the same list with the same message as a drop.
        page.addPickedFiles(many);
        QVERIFY2(frozeMs() < kLongestFreezeMs, qPrintable(QString::number(frozeMs())));
        QCOMPARE(p.notices, QStringList({tooMany, tooMany}));
        QVERIFY(p.selection.state().isEmpty());

        // Paths no file system entry can have (a NUL), or that this build cannot name: nothing is added.
        p.notices.clear();
        // The second name is built from bytes that are not valid UTF-8, which Qt turns into
        // replacement characters.
        page.drop({QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString::fromUtf8("\xff\xfe")});
        QCOMPARE(p.notices, QStringList{"error: None of the dropped items could be opened."});

        // A gigabyte of clipboard text keeps its first 10 000 characters, without copying the rest.
        p.notices.clear();
        // 512 x 1024 x 1024 characters of two bytes each make 1 GiB.
        QString huge(512 * 1024 * 1024, QLatin1Char('y'));
        // The leading space shows that trimming comes before cutting: the result must be 10,000
        // times y, not a space or 9,999 of them.
        huge[0] = QLatin1Char(' ');
        took.start();
        page.pasteText(huge);
        QVERIFY2(frozeMs() < kLongestFreezeMs, qPrintable(QString::number(frozeMs())));
        // Frees the gigabyte before the remaining checks.
        huge.clear();
        QCOMPARE(p.selection.state().texts().size(), 1);
        QCOMPARE(p.selection.state().texts().first().text(), QString(10000, QLatin1Char('y')));
        QCOMPARE(p.notices, QStringList{"info: Text shortened to 10,000 characters"});
    }

    void sendStartsTheBatch() {
        Page p;
        LocalScreenController& page = *p.page;
        QSignalSpy started(&page, &LocalScreenController::batchStarted);
        // Loopback addresses keep the real send on this machine, and with nothing listening on the
        // port it ends quickly.
        page.devicesChanged(listed({device(1, QStringLiteral("127.0.0.1")), device(2, QStringLiteral("127.0.0.2"))}));
        page.send(); // nothing collected, nobody chosen
        QVERIFY(!page.preparing());
        page.addComposedText({}, QStringLiteral("hello"));
        page.toggleDevice(QStringLiteral("127.0.0.2"));
        QCOMPARE(page.footerKind(), LocalScreenController::SendFooterKind);
        QCOMPARE(page.sendLabel(), QStringLiteral("Send to \u2068Device 2\u2069"));
        page.send();
        QVERIFY(page.preparing());
        QCOMPARE(page.sendLabel(), QStringLiteral("Preparing…"));
        QVERIFY(!page.modeDockEnabled());
        page.toggleDevice(QStringLiteral("127.0.0.1")); // ignored while preparing
        QCOMPARE(page.selection().size(), 1);
        // The payload is built on a worker thread, so the batch starts only once the event loop
        // has run; the macro keeps it running until the signal arrives.
        QTRY_COMPARE(started.size(), 1);
        QVERIFY(!page.preparing());
        QVERIFY(p.batch->state().isActive());
        QCOMPARE(p.batch->state().sends.first().device.ip, QStringLiteral("127.0.0.2"));
        QCOMPARE(page.footerKind(), LocalScreenController::BatchFooterKind);
        QCOMPARE(p.selection.state().itemCount(), 1); // the basket stays
        // The collected item is kept, but the basket is locked while the batch exists.
        QVERIFY(!page.basketEditable());
    }

    void sendRefusedForTooManyFiles() {
        Page p;
        LocalScreenController& page = *p.page;
        TempDir files;
        QList<PickedFile> many;
        // 1025 files plus the text added later, which becomes a file too, make the 1026 in the
        // notice, above the limit of 1024. Adding them raises no notice; the refusal comes on
        // sending.
        for (int i = 0; i < 1025; ++i) {
            QFile file(files.file(QStringLiteral("f%1.txt").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed and flushed when it goes out of scope at the end of each round,
            // so open handles do not pile up.
            file.write("x");
            many << PickedFile{file.fileName(), QFileInfo(file).fileName(), 1};
        }
        page.addFiles(many);
        page.addComposedText({}, QStringLiteral("and a text"));
        page.devicesChanged(listed({device(1, QStringLiteral("127.0.0.1"))}));
        page.toggleDevice(QStringLiteral("127.0.0.1"));
        page.send();
        QTRY_VERIFY(!page.preparing());
        // The refusal can arrive before the worker has removed the payload's folder, so that
        // removal must finish before tempEntries() is checked.
        settlePayload();
        QCOMPARE(p.notices.size(), 1);
        QVERIFY2(p.notices.first().startsWith(QStringLiteral("error: Too many files to send at once (1026;")),
                 qPrintable(p.notices.first()));
        QVERIFY(!p.batch->state().isActive());
        QVERIFY(page.basketEditable());
        QCOMPARE(p.tempEntries(), QStringList()); // the text's folder went with the refused payload
    }

    void pageGoneWhilePreparing() {
        Page p;
        p.page->devicesChanged(listed({device(1, QStringLiteral("127.0.0.1"))}));
        p.page->addComposedText({}, QStringLiteral("hello"));
        p.page->toggleDevice(QStringLiteral("127.0.0.1"));
        p.page->send();
        // Destroys the page while its payload may still be building. The finished payload then has
        // no page to hand it over, so its folder must be deleted and no batch may start.
        p.page.reset();
        settlePayload();
        QTRY_COMPARE(p.tempEntries(), QStringList());
        QVERIFY(!p.batch->state().isActive());
    }

    void finishBatch() {
        using P = WinDeviceSendPhase;
        Page p;
        LocalScreenController& page = *p.page;
        page.devicesChanged(listed({device(1), device(2), device(3)}));
        page.addComposedText({}, QStringLiteral("hello"));
        page.toggleDevice(device(1).ip);
        page.batchChanged({{entry(1, P::Sending)}, 1});
        // A device is still sending, so the call is ignored and the selection stays.
        page.finishBatch(); // not finished yet
        QCOMPARE(page.selection().size(), 1);

        // Two devices succeeded and one failed. Finishing then clears the selection and starts a
        // refresh but keeps the basket.
        page.batchChanged({{entry(1, P::Sent), entry(2, P::Failed), entry(3, P::Sent)}, 1});
        QVERIFY(page.modeDockEnabled());
        page.finishBatch();
        QVERIFY(page.selection().isEmpty());
        QCOMPARE(p.selection.state().itemCount(), 1); // kept to send again
        QVERIFY(page.refreshing());

        page.toggleDevice(device(1).ip);
        // With every device in Sent there is nothing to repeat, so finishing empties the basket as
        // well.
        page.batchChanged({{entry(1, P::Sent)}, 1});
        page.finishBatch();
        QVERIFY(p.selection.state().isEmpty());
        QVERIFY(page.selection().isEmpty());
    }

    void receivedItemActions() {
        Page p;
        LocalScreenController& page = *p.page;
        // Nothing has been received yet, which gives the "unavailable" notice. The next attempt
        // has a saved path whose file was never created and gives the "couldn't copy" one.
        page.copyReceivedText();
        page.incomingChanged(incoming(WinReceivePhase::Done, p.temp.file(QStringLiteral("gone.txt")), true));
        page.copyReceivedText();
        QFile text(p.temp.file(QStringLiteral("note.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Grüße\n");
        // Closing writes out the buffered text; the page opens the file by its path and would
        // otherwise find it empty.
        text.close();
        page.incomingChanged(incoming(WinReceivePhase::Done, text.fileName(), true));
        page.copyReceivedText();
        QCOMPARE(p.notices, (QStringList{"info: The received text is unavailable.",
                                         "info: Couldn’t copy the received text.", "info: Text copied to clipboard."}));
        // The umlaut, the sharp s and the final line break must all survive, so the text is
        // decoded as UTF-8 and not trimmed.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Grüße\n"));
    }
};

// Supplies main() and the application object that the clipboard and event loop need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestLocalScreen)
#include "tst_localscreen.moc"
