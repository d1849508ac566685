/*
 * Tests the app's alerts: toasts, taskbar progress, sounds and the tray, with recording fakes in
 * place of the platform. Transfer alerts react to a pair of states, previous and next, so the
 * tests build both by hand and pass them to the change handlers instead of running a transfer. The
 * fakes keep what they were asked to do and let a test click a toast, a menu entry or the close
 * button. Quiet hours are checked on a virtual clock. main() runs the four test classes one after
 * another.
 */
#include "ServerFixture.h"
#include "alerts/NotificationService.h"
#include "alerts/SoundService.h"
#include "alerts/WinNotificationSound.h"
#include "alerts/WinTransferAlerts.h"
#include "alerts/WinTrayService.h"
#include "identity/DeviceNameUtils.h"
#include "l10n/AppLocalizations.h"
#include "platform/AlertWindow.h"
#include "platform/ClosableWindow.h"
#include "platform/DesktopNotifications.h"
#include "platform/QtSoundPlayer.h"
#include "platform/SoundPlayer.h"
#include "platform/TaskbarProgress.h"
#include "platform/TrayIcon.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinReceiveNotifier.h"
#include "send/PeerCancelNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/NotificationPrefsNotifier.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QtEndian>
#include <QtTest>

#include <map>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

using Phase = WinReceivePhase;
using Note = WinReceiveNote;
using SendPhase = WinDeviceSendPhase;

// Records what the alerts ask of the notification facility; a test clicks a toast through it.
struct RecordingToasts : DesktopNotifications {
    // A closed toast stays in the map with its flag set. Tests can then count the toasts ever
    // shown, and can still click one that is gone.
    struct Shown {
        DesktopToast toast;
        Activated activated;
        bool closed = false;
    };
    std::map<Handle, Shown> shown;
    Handle next = 1;

    // Handles start at 1 and grow by one, so the map's key order is the order of showing, and
    // toasts() lists them that way, closed ones included.
    Handle show(const DesktopToast& toast, Activated activated) override {
        shown[next] = {toast, std::move(activated)};
        return next++;
    }
    void close(Handle handle) override {
        // operator[] would create an empty entry for an unknown handle and spoil the counts, so
        // the handle is looked up first.
        if (shown.count(handle))
            shown[handle].closed = true;
    }
    QList<DesktopToast> toasts() const {
        QList<DesktopToast> list;
        for (const auto& [handle, entry] : shown)
            list.append(entry.toast);
        return list;
    }
    // Only meaningful after a toast was shown: before that it gives 0, a handle that at() in
    // click() rejects with an exception.
    Handle last() const { return next - 1; }
    void click(Handle handle, int index) { shown.at(handle).activated(index); }
};

struct RecordingPlayer : SoundPlayer {
    QStringList played;
    void play(const QString& asset) override { played.append(asset); }
};

struct RecordingTaskbar : TaskbarProgress {
    // As the tests below use them, 0 to 1 is progress, -1 clears the bar, and 2 stands for a batch
    // with a device waiting and none sending.
    QList<double> values;
    void setProgress(double value) override { values.append(value); }
};

struct TestWindow : AlertWindow {
    bool inFront = false;
    int raised = 0;
    bool isInFront() const override { return inFront; }
    void bringToFront() override { ++raised; }
};

TransferFileInfo file(const QString& name, qint64 size) {
    TransferFileInfo info;
    info.name = name;
    info.size = size;
    return info;
}

// The default files total 1024 + 512 = 1536 bytes, which the request toast prints as 1.50 KB.
IncomingRequestInfo request(QList<TransferFileInfo> files = {file("a.jpg", 1024), file("b.png", 512)}) {
    IncomingRequestInfo info;
    info.transferId = QStringLiteral("t1");
    info.senderName = QStringLiteral("Kitchen");
    info.files = std::move(files);
    return info;
}

// edit runs before the phase is written, so it can change every field but the phase. A state
// outside Idle gets the default request unless edit supplied one, because the toasts take the
// sender's name from it.
WinReceiveState receiveState(Phase phase, const std::function<void(WinReceiveState::Fields&)>& edit = {}) {
    WinReceiveState::Fields fields;
    if (edit)
        edit(fields);
    fields.phase = phase;
    if (!fields.request && phase != Phase::Idle)
        fields.request = request();
    return WinReceiveState(std::move(fields));
}

WinDeviceSend deviceSend(const QString& name, SendPhase phase, double progress = 0) {
    LocalDevice device;
    device.name = name;
    device.ip = QStringLiteral("10.0.0.%1").arg(name.size());
    WinDeviceSend send = WinDeviceSend::fresh(device);
    send.phase = phase;
    send.progress = progress;
    return send;
}

// The item count belongs to the batch and not to a device: with the default, a send to two devices
// still reads 3 items.
WinSendBatchState batch(QList<WinDeviceSend> sends, int itemCount = 3) {
    WinSendBatchState state;
    state.sends = std::move(sends);
    state.itemCount = itemCount;
    return state;
}

// Real (idle) state holders, the gate on virtual time in UTC, and recording platform pieces.
struct Harness {
    // Members are built in the order written, and many take references to earlier ones, so moving
    // a line can hand out a reference to something not yet built. alerts comes last and is
    // therefore also the first to be destroyed.
    ServerFixture fixture;
    KnownDevicesService knownDevices{fixture.secrets, fixture.preferences};
    WinReceiveNotifier receive{*fixture.server, knownDevices, fixture.preferences, fixture.clock};
    DeviceNameUtils names{fixture.preferences};
    PeerCancelNotifier cancels{*fixture.identity, fixture.clock};
    WinSendBatchNotifier send{*fixture.identity, fixture.clock, cancels, names};
    NotificationPrefsNotifier prefs{fixture.preferences};
    // With UTC as the gate's zone, quiet hours do not depend on the time zone of the machine that
    // runs the tests.
    NotificationService gate{&prefs, nullptr, fixture.clock, QTimeZone::utc()};
    RecordingToasts toasts;
    RecordingTaskbar taskbar;
    TestWindow window;
    QStringList opened;
    WinTransferAlerts alerts{
        receive, send, gate, toasts, taskbar, window, [this](const QString& path) { opened.append(path); }};

    void setPreview(bool on) {
        // The value goes into the store first, and load() then reads it into the notifier that the
        // gate was given.
        fixture.preferences.setBool(QStringLiteral("notif_showPreview"), on);
        prefs.load();
    }
};

} // namespace

// In the library's namespace: it reads the gate's private clock parser.
namespace lumadrop {

class TestNotificationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesClockTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: does not parse
        // Expected values are minutes after midnight. 12 is the special hour: 12:15 AM is 0 * 60 +
        // 15 = 15, 12:15 PM is 12 * 60 + 15 = 735, and 7:05 pm is 19 * 60 + 5 = 1145.
        QTest::newRow("midnight hour AM") << "12:15 AM" << 15;
        QTest::newRow("noon hour PM") << "12:15 PM" << 735;
        QTest::newRow("lower-case pm") << "7:05 pm" << 1145;
        QTest::newRow("24-hour") << "14:30" << 870;
        // A bare 12 counts as hour 0, unlike on a 24-hour clock, where 12:30 would be 750.
        QTest::newRow("12 without suffix is 0") << "12:30" << 30;
        QTest::newRow("default start") << "10:00 PM" << 1320;
        QTest::newRow("default end") << "8:00 AM" << 480;
        QTest::newRow("no colon") << "7" << -1;
        QTest::newRow("words") << "seven:30" << -1;
        QTest::newRow("no minute") << "7: PM" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void parsesClockTexts() {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(NotificationService::_parseTime(text).value_or(-1), minutes);
    }

    // Whether a toast may be shown at a local time, for the stored notification keys.
    void gatesOnSwitchAndQuietHours_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("allowed");
        // Only the switch is stored, so the hours come from the defaults, 10:00 PM to 8:00 AM.
        const QVariantMap quiet{{"notif_quietHoursEnabled", true}};
        QVariantMap office = quiet;
        office["notif_quietHoursFrom"] = "9:00 AM";
        office["notif_quietHoursTo"] = "5:00 PM";
        QVariantMap broken = quiet;
        broken["notif_quietHoursFrom"] = "7";

        QTest::newRow("defaults: quiet hours off") << QVariantMap{} << "23:30" << true;
        QTest::newRow("master switch off") << QVariantMap{{"notif_fileReceived", false}} << "12:00" << false;
        // The range starts later in the day than it ends, so it wraps past midnight. The start
        // belongs to it and the end does not: 22:00 is quiet, 08:00 is not. The daytime rows check
        // the same rule without the wrap.
        QTest::newRow("overnight 23:30") << quiet << "23:30" << false;
        QTest::newRow("overnight 22:00") << quiet << "22:00" << false;
        QTest::newRow("overnight 07:59") << quiet << "07:59" << false;
        QTest::newRow("overnight 08:00") << quiet << "08:00" << true;
        QTest::newRow("overnight 21:59") << quiet << "21:59" << true;
        QTest::newRow("daytime 08:59") << office << "08:59" << true;
        QTest::newRow("daytime 09:00") << office << "09:00" << false;
        QTest::newRow("daytime 16:59") << office << "16:59" << false;
        QTest::newRow("daytime 17:00") << office << "17:00" << true;
        // With the start unreadable there is no range to test against, so 23:30, which is quiet
        // under the defaults, lets toasts through.
        QTest::newRow("unparsable start: never quiet") << broken << "23:30" << true;
    }
    void gatesOnSwitchAndQuietHours() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, at);
        QFETCH(bool, allowed);
        InMemoryPreferencesStore store;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // The store has separate setters for booleans and strings, so the type held in the
            // variant picks the one to use.
            if (it.value().typeId() == QMetaType::Bool)
                store.setBool(it.key(), it.value().toBool());
            else
                store.setString(it.key(), it.value().toString());
        }
        NotificationPrefsNotifier prefs(store);
        prefs.load();
        // The virtual clock starts at midnight UTC.
        VirtualClock clock;
        const QTime time = QTime::fromString(at, QStringLiteral("HH:mm"));
        // The clock is moved before the gate is asked: 23:30 advances it by 23 * 60 + 30 = 1410
        // minutes.
        clock.advance(std::chrono::minutes(time.hour() * 60 + time.minute()));
        const NotificationService gate(&prefs, nullptr, clock, QTimeZone::utc());
        QCOMPARE(gate.allowsTransferAlerts(), allowed);
    }

    void followsLanguageAndDefaults() {
        VirtualClock clock;
        // Both sources are optional. Without preferences toasts and previews are allowed, and
        // without a language notifier the texts are English.
        const NotificationService bare(nullptr, nullptr, clock);
        QVERIFY(bare.allowsTransferAlerts());
        QVERIFY(bare.showsPreview());
        QCOMPARE(bare.l10n().localeName(), QStringLiteral("en"));

        InMemoryPreferencesStore store;
        LanguageNotifier language(store);
        language.setLanguage(QStringLiteral("de"));
        const NotificationService gate(nullptr, &language, clock);
        QCOMPARE(gate.l10n().localeName(), QStringLiteral("de"));
        // The gate follows a change made after it was built. There is no catalogue for xx, so its
        // texts fall back to English.
        language.setLanguage(QStringLiteral("xx"));
        QCOMPARE(gate.l10n().localeName(), QStringLiteral("en"));
    }
};

} // namespace lumadrop

class TestTransferAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestToastFollowsGateAndWindow_data() {
        QTest::addColumn<bool>("inFront");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("title"); // empty: no toast
        QTest::addColumn<QString>("body");
        QTest::newRow("window in front") << true << true << false << ""
                                         << "";
        QTest::newRow("files") << false << true << false << "Kitchen wants to send"
                               << "2 images · 1.50 KB";
        QTest::newRow("folder") << false << true << true << "Kitchen wants to send"
                                << "1 folder · 1.50 KB";
        // With previews off the sender and the files stay hidden, but Accept and Decline remain:
        // the comparison in the test expects both buttons on each toast.
        QTest::newRow("no preview") << false << false << false << "Lumadrop"
                                    << "New transfer activity";
    }
    void requestToastFollowsGateAndWindow() {
        QFETCH(bool, inFront);
        QFETCH(bool, preview);
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(QString, body);
        Harness h;
        h.window.inFront = inFront;
        h.setPreview(preview);
        // The first report has no predecessor, so nullopt is passed for it. Being Idle, it raises
        // no toast.
        h.alerts.onReceiveChanged(std::nullopt, receiveState(Phase::Idle));
        h.alerts.onReceiveChanged(receiveState(Phase::Idle),
                                  receiveState(Phase::PendingRequest, [&](auto& f) { f.isFolder = folder; }));
        if (title.isEmpty()) {
            QVERIFY(h.toasts.shown.empty());
            return;
        }
        QCOMPARE(h.toasts.toasts(), (QList<DesktopToast>{{title, body, {"Accept", "Decline"}}}));
        h.toasts.click(h.toasts.last(), DesktopNotifications::kBody);
        QCOMPARE(h.window.raised, 1);
    }

    void requestToastClosesWhenAnsweredAnywhere_data() {
        QTest::addColumn<int>("after");
        // The phases travel through the table as int and are cast back in the test. Whichever way
        // the pending phase ends, the toast must close.
        QTest::newRow("accepted") << int(Phase::Receiving);
        QTest::newRow("declined or timed out") << int(Phase::Done);
        QTest::newRow("cancelled by the sender") << int(Phase::Idle);
    }
    void requestToastClosesWhenAnsweredAnywhere() {
        QFETCH(int, after);
        Harness h;
        const WinReceiveState pending = receiveState(Phase::PendingRequest);
        // A request found in the very first report is announced too, so nullopt counts as a state
        // without a request.
        h.alerts.onReceiveChanged(std::nullopt, pending);
        // A countdown tick is no new request.
        h.alerts.onReceiveChanged(pending, pending.copyWith(119));
        QCOMPARE(h.toasts.shown.size(), size_t(1));
        const auto handle = h.toasts.last();
        h.alerts.onReceiveChanged(pending, receiveState(Phase(after), [](auto& f) { f.note = Note::Declined; }));
        QVERIFY(h.toasts.shown.at(handle).closed);
        // Nothing was received, so no result toast either; a late click on the old toast answers nothing.
        QCOMPARE(h.toasts.shown.size(), size_t(1));
        // Index 0 is Accept. The fake still holds the old callback, so it really runs here and
        // must have no effect.
        h.toasts.click(handle, 0);
        QCOMPARE(h.window.raised, 0);
    }

    void disposeClosesRequestAndClearsTaskbar() {
        Harness h;
        h.alerts.onReceiveChanged(std::nullopt, receiveState(Phase::PendingRequest));
        // dispose() has to undo what is visible outside the app's window: the open request toast
        // and the taskbar value, which -1 clears.
        h.alerts.dispose();
        QVERIFY(h.toasts.shown.at(h.toasts.last()).closed);
        QCOMPARE(h.taskbar.values.last(), -1.0);
    }

    void receiveResultToasts_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("note");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QStringList>("expected"); // title, body, buttons…; empty: no toast
        const int receiving = int(Phase::Receiving);
        QTest::newRow("files") << receiving << true << int(Note::FilesReceived) << false << true
                               << QStringList{"Received from Kitchen", "2 items · 1.00 MB", "Show in folder"};
        QTest::newRow("folder") << receiving << true << int(Note::FolderReceived) << true << true
                                << QStringList{"Received from Kitchen", "1 folder · 1.00 MB", "Show in folder"};
        QTest::newRow("text") << receiving << true << int(Note::TextReceived) << false << true
                              << QStringList{"Received from Kitchen", "Text received."};
        QTest::newRow("files, no preview") << receiving << true << int(Note::FilesReceived) << false << false
                                           << QStringList{"Lumadrop", "New transfer activity", "Show in folder"};
        QTest::newRow("sender cancelled") << receiving << false << int(Note::CancelledBySender) << false << true
                                          << QStringList{"Receiving from Kitchen", "Cancelled by the sender."};
        QTest::newRow("sender cancelled, no preview") << receiving << false << int(Note::CancelledBySender) << false
                                                      << false << QStringList{"Lumadrop", "New transfer activity"};
        // A cancel by the sender gets a toast, but a failure such as a file that is too large gets
        // none here.
        QTest::newRow("other failure") << receiving << false << int(Note::FileTooLarge) << false << true
                                       << QStringList{};
        // A result counts only after the Receiving phase: going to Done straight from
        // PendingRequest is no finished transfer, even with succeeded set.
        QTest::newRow("never received") << int(Phase::PendingRequest) << true << int(Note::FilesReceived) << false
                                        << true << QStringList{};
    }
    void receiveResultToasts() {
        QFETCH(int, from);
        QFETCH(bool, succeeded);
        QFETCH(int, note);
        QFETCH(bool, folder);
        QFETCH(bool, preview);
        QFETCH(QStringList, expected);
        Harness h;
        h.setPreview(preview);
        const WinReceiveState previous = receiveState(Phase(from));
        h.toasts.shown.clear();
        const WinReceiveState done = receiveState(Phase::Done, [&](auto& f) {
            // 1 << 20 is 1,048,576 bytes, which the toast prints as 1.00 MB.
            f.totalBytes = 1 << 20;
            f.succeeded = succeeded;
            f.note = Note(note);
            f.savedPath = QStringLiteral("/save/a.jpg");
            f.isFolder = folder;
        });
        h.alerts.onReceiveChanged(previous, done);
        // The request toast of a pending previous is not what this case is about.
        QList<DesktopToast> results;
        for (const auto& [handle, entry] : h.toasts.shown)
            if (!entry.closed)
                results.append(entry.toast);
        if (expected.isEmpty()) {
            QVERIFY(results.isEmpty());
            return;
        }
        QCOMPARE(results.size(), 1);
        // Title, body and buttons are joined into one list, so a single table column can also say
        // that a toast has no button.
        QCOMPARE((QStringList{results[0].title, results[0].body} + results[0].buttons), expected);
        if (!results[0].buttons.isEmpty()) {
            // The button opens the saved path and leaves the window alone: the count of exactly
            // one further down comes from the click on the body.
            h.toasts.click(h.toasts.last(), 0);
            QCOMPARE(h.opened, QStringList{"/save/a.jpg"});
        }
        h.toasts.click(h.toasts.last(), DesktopNotifications::kBody);
        QCOMPARE(h.window.raised, 1);
    }

    void sendResultToasts_data() {
        QTest::addColumn<QList<int>>("phases");
        QTest::addColumn<QStringList>("expected"); // title, body, buttons…; empty: no toast
        const int sent = int(SendPhase::Sent);
        const int failed = int(SendPhase::Failed);
        const int cancelled = int(SendPhase::Cancelled);
        // Failures take over the toast. With two devices sent and one failed only the failed one
        // is named, and its place in the list gives its name: the second is Bb.
        QTest::newRow("one failed, two sent")
            << QList<int>{sent, failed, sent}
            << QStringList{"Couldn’t send to Bb", "The transfer didn’t finish.", "Try again"};
        QTest::newRow("two failed") << QList<int>{failed, failed, sent}
                                    << QStringList{"2 transfers couldn’t finish", "The transfer didn’t finish.",
                                                   "Try again"};
        // A cancelled device is neither sent nor failed, so it drops out of the count and the
        // single sent one is named.
        QTest::newRow("one sent") << QList<int>{sent, cancelled} << QStringList{"Sent to A", "3 items"};
        QTest::newRow("two sent") << QList<int>{sent, sent} << QStringList{"Sent to 2 devices", "3 items"};
        QTest::newRow("all cancelled") << QList<int>{cancelled, cancelled} << QStringList{};
    }
    void sendResultToasts() {
        QFETCH(QList<int>, phases);
        QFETCH(QStringList, expected);
        Harness h;
        // Previews do not apply to send results.
        h.setPreview(false);
        const QStringList names{"A", "Bb", "Ccc"};
        QList<WinDeviceSend> running;
        QList<WinDeviceSend> finished;
        for (int i = 0; i < phases.size(); ++i) {
            running.append(deviceSend(names[i], SendPhase::Sending));
            finished.append(deviceSend(names[i], SendPhase(phases[i])));
        }
        // The running batch is reported first, because the toast belongs to the change from
        // running to finished and not to the finished state itself.
        h.alerts.onSendChanged(std::nullopt, batch(running));
        h.alerts.onSendChanged(batch(running), batch(finished));
        // Clearing a finished batch or hearing it again is no new end.
        h.alerts.onSendChanged(batch(finished), batch(finished, 4));
        if (expected.isEmpty()) {
            QVERIFY(h.toasts.shown.empty());
            return;
        }
        QCOMPARE(h.toasts.shown.size(), size_t(1));
        const DesktopToast toast = h.toasts.toasts().first();
        QCOMPARE((QStringList{toast.title, toast.body} + toast.buttons), expected);
        if (!toast.buttons.isEmpty()) {
            // Try again brings the window forward. Toasts for sent batches carry no button and
            // skip this part.
            h.toasts.click(h.toasts.last(), 0);
            QCOMPARE(h.window.raised, 1);
        }
    }

    void taskbarFollowsReceiveThenSend() {
        Harness h;
        const auto receiving = [](double progress) {
            return receiveState(Phase::Receiving, [&](auto& f) { f.progress = progress; });
        };
        h.alerts.onReceiveChanged(std::nullopt, receiveState(Phase::Idle));
        // The state differs but the taskbar value does not, so -1 must not be sent twice.
        h.alerts.onReceiveChanged(receiveState(Phase::Idle),
                                  receiveState(Phase::Idle, [](auto& f) { f.fileCount = 2; }));
        QCOMPARE(h.taskbar.values, QList<double>{-1.0});

        // Small steps are held back: 0.004 is too close to the 0.0 already shown, while 0.011 goes
        // through. A value above 1, such as 1.7, is cut to 1.0.
        h.alerts.onReceiveChanged(std::nullopt, receiving(0.0));
        h.alerts.onReceiveChanged(receiving(0.0), receiving(0.004));
        h.alerts.onReceiveChanged(receiving(0.004), receiving(0.011));
        h.alerts.onReceiveChanged(receiving(0.011), receiving(1.7));
        QCOMPARE(h.taskbar.values, (QList<double>{-1.0, 0.0, 0.011, 1.0}));

        // A send running beside a receive does not show.
        const WinSendBatchState sending =
            batch({deviceSend("A", SendPhase::Sending, 0.5), deviceSend("B", SendPhase::Sending)});
        // The batch's value is the mean over its devices, (0.5 + 0) / 2 = 0.25. It is held back
        // while the receive runs and appears once that is done.
        h.alerts.onSendChanged(std::nullopt, sending);
        QCOMPARE(h.taskbar.values.size(), 4);
        h.alerts.onReceiveChanged(receiving(1.0), receiveState(Phase::Done, [](auto& f) { f.succeeded = true; }));
        QCOMPARE(h.taskbar.values.last(), 0.25);

        // Finished and failed devices count with their own progress.
        const WinSendBatchState partly =
            batch({deviceSend("A", SendPhase::Sending, 0.5), deviceSend("B", SendPhase::Failed, 0.1)});
        // (0.5 + 0.1) / 2 = 0.3: the failed device keeps the progress it had reached and still
        // counts in the divisor.
        h.alerts.onSendChanged(sending, partly);
        QCOMPARE(h.taskbar.values.last(), 0.3);

        const WinSendBatchState waiting =
            batch({deviceSend("A", SendPhase::Waiting), deviceSend("B", SendPhase::Sent, 1.0)});
        // With one device waiting and none sending the value becomes 2.0 instead of the mean,
        // which would be 0.5. Reporting the same state again adds nothing.
        h.alerts.onSendChanged(partly, waiting);
        h.alerts.onSendChanged(waiting, waiting);
        QCOMPARE(h.taskbar.values.last(), 2.0);
        // The count is taken so that the steps below can prove that just one value follows: the
        // cancelled batch clears the bar with -1, and the empty one has nothing new to say.
        const int count = h.taskbar.values.size();
        QCOMPARE(h.taskbar.values.count(2.0), 1);

        h.alerts.onSendChanged(waiting, batch({deviceSend("A", SendPhase::Cancelled)}));
        h.alerts.onSendChanged(std::nullopt, WinSendBatchState{});
        QCOMPARE(h.taskbar.values.size(), count + 1);
        QCOMPARE(h.taskbar.values.last(), -1.0);
    }
};

class TestTransferSounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsUnlessSwitchedOff() {
        InMemoryPreferencesStore store;
        RecordingPlayer* player = nullptr;
        int created = 0;
        // The factory runs when the first sound is really played, and not again after that. The
        // player then belongs to the sound object, and the raw pointer only looks at it.
        WinNotificationSound sound(store, [&] {
            ++created;
            auto made = std::make_unique<RecordingPlayer>();
            player = made.get();
            return made;
        });
        // No stored choice: sounds are on.
        QVERIFY(sound.isEnabled());
        sound.setEnabled(false);
        sound.play(WinSoundEvent::Incoming);
        QCOMPARE(created, 0);
        sound.setEnabled(true);
        // The choice is written through to the store at once, so it outlives this object.
        QCOMPARE(store.getBool(QStringLiteral("win_notification_sound")), std::optional(true));
        sound.play(WinSoundEvent::Incoming);
        sound.play(WinSoundEvent::Complete);
        QCOMPARE(created, 1);
        QCOMPARE(player->played, (QStringList{"sounds/receive.wav", "sounds/complete.wav"}));
    }

    void receiveChanges_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QStringList>("played");
        const QStringList incoming{"sounds/receive.wav"};
        const QStringList complete{"sounds/complete.wav"};
        // A sound belongs to a change of phase and not to a phase: entering PendingRequest plays
        // the incoming cue, and going from Receiving to Done with success plays the other. Staying
        // in the same phase is silent.
        QTest::newRow("request arrives") << int(Phase::Idle) << int(Phase::PendingRequest) << false << incoming;
        QTest::newRow("request again") << int(Phase::PendingRequest) << int(Phase::PendingRequest) << false
                                       << QStringList{};
        QTest::newRow("accepted") << int(Phase::PendingRequest) << int(Phase::Receiving) << false << QStringList{};
        QTest::newRow("received") << int(Phase::Receiving) << int(Phase::Done) << true << complete;
        QTest::newRow("failed") << int(Phase::Receiving) << int(Phase::Done) << false << QStringList{};
        QTest::newRow("done twice") << int(Phase::Done) << int(Phase::Done) << true << QStringList{};
    }
    void receiveChanges() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, succeeded);
        QFETCH(QStringList, played);
        InMemoryPreferencesStore store;
        RecordingPlayer* player = nullptr;
        WinNotificationSound sound(store, [&] {
            auto made = std::make_unique<RecordingPlayer>();
            player = made.get();
            return made;
        });
        // The same flag goes into both states, so in the case where Done is reported twice nothing
        // but the unchanged phase keeps the cue from playing.
        const auto ended = [&](WinReceiveState::Fields& fields) { fields.succeeded = succeeded; };
        sound.onReceiveChanged(receiveState(Phase(from), ended), receiveState(Phase(to), ended));
        // No player exists when no sound was due, and that counts as an empty list.
        QCOMPARE(player ? player->played : QStringList{}, played);
    }

    // The shipped files are short, audible 16-bit PCM cues.
    void assetsAreShortAudibleWaves_data() {
        QTest::addColumn<QString>("asset");
        QTest::newRow("incoming") << WinNotificationSound::kIncomingAsset;
        QTest::newRow("complete") << WinNotificationSound::kCompleteAsset;
    }
    void assetsAreShortAudibleWaves() {
        QFETCH(QString, asset);
        // QFile takes a resource path that begins with a colon and not a URL, so only the path of
        // the URL is used.
        QFile file(u':' + QtSoundPlayer::urlOf(asset).path());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray wav = file.readAll();
        // A RIFF file starts with its tag, a 4-byte length and the form type, so WAVE stands at
        // offset 8 and the first chunk at 12.
        QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        // The format chunk comes first; find the data chunk after it.
        QCOMPARE(wav.mid(12, 4), QByteArray("fmt "));
        // The format chunk's data begins at 12 + 8 = 20: the format tag is there, the byte rate 8
        // bytes on at 28, and the bits per sample 14 bytes on at 34.
        QCOMPARE(u16(20), quint16(1)); // PCM
        QCOMPARE(u16(34), quint16(16));
        const quint32 byteRate = u32(28);
        // Each chunk has a 4-byte id and a 4-byte length before its data. A format chunk of 16
        // bytes moves at from 12 to 12 + 8 + 16 = 36, and other chunks before the data are stepped
        // over the same way.
        int at = 12;
        while (at + 8 <= wav.size() && wav.mid(at, 4) != "data")
            at += 8 + int(u32(at + 4));
        // Tells the two ways out of the loop apart: a data chunk was found, or the file ended
        // first.
        QVERIFY(at + 8 <= wav.size());
        const quint32 dataBytes = u32(at + 4);
        // Bytes divided by bytes per second give the duration: 44,100 bytes at 88,200 a second
        // would last half a second.
        QVERIFY(dataBytes > 0 && double(dataBytes) / byteRate < 1.0);
        int peak = 0;
        // Samples take two bytes each. They are widened to int before abs, since -32768 has no
        // positive counterpart in 16 bits.
        for (int i = at + 8; i + 1 < wav.size(); i += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + i))));
        // The lower bound rules out a nearly silent file, the upper one a positive peak at full
        // scale.
        QVERIFY2(peak > 3000 && peak < 32767, qPrintable(QString::number(peak)));
    }
};

// A tray that works (or refuses everything), can come and go, and records what it was told.
struct RecordingTray : TrayIcon {
    // The two flags are separate: a tray can be present and still refuse what it is asked, or be
    // absent at the start and turn up later through setThere().
    bool works = true;
    bool there = true;
    std::function<void(bool)> changed;
    QList<TrayMenuEntry> menu;
    Listener listener;
    int popUps = 0;
    int destroyed = 0;
    bool setIcon() override { return works; }
    bool setTooltip(const QString&) override { return works; }
    bool setMenu(const QList<TrayMenuEntry>& entries) override {
        menu = entries;
        return works;
    }
    bool listen(Listener l) override {
        listener = std::move(l);
        return works;
    }
    void popUpMenu() override { ++popUps; }
    bool destroy(int) override {
        ++destroyed;
        return works;
    }
    bool available() const override { return there; }
    void watchAvailability(std::function<void(bool)> c) override { changed = std::move(c); }
    // The service must have registered its watcher before, as calling an empty std::function
    // throws. The flag is set first, so that a watcher asking available() sees the new state.
    void setThere(bool now) {
        there = now;
        changed(now);
    }
    int idOf(const QString& label) const {
        for (const TrayMenuEntry& entry : menu)
            if (entry.label == label)
                return entry.id;
        return -1;
    }
};

struct TestClosable : ClosableWindow {
    bool prevent = false;
    int hidden = 0;
    // Calling listener() plays the user's click on the close button. Only one is kept, so a later
    // registration on the same window replaces it.
    std::function<void()> listener;
    void setPreventClose(bool p) override { prevent = p; }
    void onCloseRequested(std::function<void()> l) override { listener = std::move(l); }
    void hide() override { ++hidden; }
};

struct TrayHarness {
    InMemoryPreferencesStore store;
    LanguageNotifier language{store};
    VirtualClock clock;
    NotificationService texts{nullptr, &language, clock};
    RecordingTray tray;
    TestClosable window;
    TestWindow front;
    RecordingToasts toasts;
    int exits = 0;
    WinTrayService service{store, texts, tray, window, front, toasts, [this] { ++exits; }};
};

class TestTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closeHidesOnceExplainedThenQuitsWhenSwitchedOff() {
        TrayHarness h;
        h.service.init();
        // A second init() must still leave one menu of three entries: Open, a separator and Quit.
        h.service.init();
        QVERIFY(h.service.trayReady() && h.service.closeToTrayActive() && h.window.prevent);
        QCOMPARE(h.tray.menu.size(), 3);
        QVERIFY(h.tray.menu[1].separator);

        h.window.listener();
        h.window.listener();
        QCOMPARE(h.window.hidden, 2);
        QCOMPARE(h.exits, 0);
        // The explanation comes once, also for a later instance on the same preferences.
        QCOMPARE(h.toasts.toasts().size(), 1);
        QCOMPARE(h.toasts.toasts()[0].title, QStringLiteral("Lumadrop is still running"));
        h.toasts.click(h.toasts.last(), DesktopNotifications::kBody);
        QCOMPARE(h.front.raised, 1);
        // The new instance finds in the shared store that the explanation was already given. Its
        // exit callback is empty, so it cannot add to h.exits.
        WinTrayService again{h.store, h.texts, h.tray, h.window, h.front, h.toasts, [] {}};
        again.init();
        h.window.listener();
        QCOMPARE(h.toasts.toasts().size(), 1);

        h.service.setCloseToTray(false);
        QVERIFY(!h.window.prevent);
        // Called directly, because the window's single listener slot may by now belong to the
        // second service.
        h.service.onWindowClose();
        QCOMPARE(h.tray.destroyed, 1);
        QCOMPARE(h.exits, 1);
    }

    // Without a tray closing quits, whatever the stored choice.
    void noTrayMeansCloseQuits() {
        TrayHarness h;
        h.store.setBool(QStringLiteral("win_close_to_tray"), true);
        // The tray is there but refuses each call, so the service must not count on it: a window
        // hidden without an icon would leave the user nothing to click.
        h.tray.works = false;
        h.service.init();
        QVERIFY(!h.service.trayReady() && !h.service.closeToTrayActive() && !h.window.prevent);
        h.service.setCloseToTray(true);
        QVERIFY(!h.service.closeToTrayActive());
        h.window.listener();
        QCOMPARE(h.window.hidden, 0);
        QCOMPARE(h.exits, 1);
    }

    // A tray that appears later takes the icon and the stored choice; one that goes makes closing quit
    // again. The stored choice is never written for it, and a choice made meanwhile is what counts.
    void trayThatComesAndGoes() {
        TrayHarness h;
        h.tray.there = false;
        QSignalSpy ready(&h.service, &WinTrayService::trayReadyChanged);
        h.service.init();
        QVERIFY(!h.service.trayReady() && !h.window.prevent);
        QVERIFY(h.tray.menu.isEmpty());

        h.tray.setThere(true);
        QVERIFY(h.service.trayReady() && h.service.closeToTrayActive() && h.window.prevent);
        QCOMPARE(h.tray.menu.size(), 3);
        h.tray.listener.menuEntry(h.tray.idOf(QStringLiteral("Open Lumadrop")));
        QCOMPARE(h.front.raised, 1);
        h.window.listener();
        QCOMPARE(h.window.hidden, 1);
        QCOMPARE(h.exits, 0);

        // Another tray in its place: everything is handed over again, nothing to announce.
        h.tray.menu.clear();
        h.tray.setThere(true);
        // The menu was emptied above, so these three entries can only come from a new handover.
        QCOMPARE(h.tray.menu.size(), 3);

        h.tray.setThere(false);
        QVERIFY(!h.service.trayReady() && !h.window.prevent);
        h.window.listener();
        QCOMPARE(h.window.hidden, 1);
        QCOMPARE(h.exits, 1);
        QCOMPARE(h.store.getBool(QStringLiteral("win_close_to_tray")), std::nullopt);

        h.service.setCloseToTray(false);
        h.tray.setThere(true);
        // The icon is back, but the choice made while there was no tray now applies, so closing is
        // not intercepted.
        QVERIFY(h.service.trayReady() && !h.service.closeToTrayActive() && !h.window.prevent);
        // Three announcements: true when the tray came, false when it went, true when it returned.
        // The second setThere(true) in a row changed nothing and adds none.
        QCOMPARE(ready.count(), 3);
        QCOMPARE(ready.at(1).at(0).toBool(), false);
    }

    void storedChoiceOffAtStart() {
        TrayHarness h;
        h.store.setBool(QStringLiteral("win_close_to_tray"), false);
        h.service.init();
        // The choice concerns closing alone, so the icon is set up all the same.
        QVERIFY(h.service.trayReady() && !h.service.closeToTrayActive());
    }

    void events_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("raised");
        QTest::addColumn<int>("popUps");
        QTest::addColumn<int>("exits");
        // Both mouse buttons act on the press and ignore the release, so one click has one effect.
        QTest::newRow("left down") << "leftDown" << 1 << 0 << 0;
        QTest::newRow("left up") << "leftUp" << 0 << 0 << 0;
        QTest::newRow("right down") << "rightDown" << 0 << 1 << 0;
        QTest::newRow("right up") << "rightUp" << 0 << 0 << 0;
        QTest::newRow("open") << "Open Lumadrop" << 1 << 0 << 0;
        QTest::newRow("quit") << "Quit Lumadrop" << 0 << 0 << 1;
        QTest::newRow("unknown entry") << "unknown" << 0 << 0 << 0;
        QTest::newRow("entry of an older menu") << "stale" << 0 << 0 << 0;
    }
    void events() {
        QFETCH(QString, event);
        QFETCH(int, raised);
        QFETCH(int, popUps);
        QFETCH(int, exits);
        TrayHarness h;
        h.service.init();
        // The id is taken before the menu is rebuilt, and a late click with it must do nothing. A
        // rebuild therefore has to hand out new ids, or the old Quit would still end the app.
        const int staleQuit = h.tray.idOf(QStringLiteral("Quit Lumadrop"));
        h.service.refreshMenu();
        // The event column holds a key of this map, the word unknown or stale, or else the label
        // of a menu entry, which is looked up in the rebuilt menu.
        const std::map<QString, TrayIcon::Event> events{{"leftDown", TrayIcon::Event::LeftDown},
                                                        {"leftUp", TrayIcon::Event::LeftUp},
                                                        {"rightDown", TrayIcon::Event::RightDown},
                                                        {"rightUp", TrayIcon::Event::RightUp}};
        if (events.count(event))
            h.tray.listener.event(events.at(event));
        else if (event == QLatin1String("stale"))
            h.tray.listener.menuEntry(staleQuit);
        else
            h.tray.listener.menuEntry(event == QLatin1String("unknown") ? 9999 : h.tray.idOf(event));
        QCOMPARE(h.front.raised, raised);
        QCOMPARE(h.tray.popUps, popUps);
        QCOMPARE(h.exits, exits);
    }

    void menuFollowsTheLanguage() {
        TrayHarness h;
        h.service.init();
        h.language.setLanguage(QStringLiteral("de"));
        // The test asks for the rebuild itself after the change of language. Entries 0 and 2 carry
        // text, entry 1 is the separator.
        h.service.refreshMenu();
        const AppLocalizations& de = AppLocalizations::catalogueFor(u"de");
        QCOMPARE(h.tray.menu[0].label, de.ntOpenLumadrop());
        QCOMPARE(h.tray.menu[2].label, de.ntQuit());
        QVERIFY(de.ntQuit() != AppLocalizations::english().ntQuit());
    }

    void soundFlagIsTurnedOnAtFirstLaunchOnly() {
        InMemoryPreferencesStore store;
        SoundService first(store);
        // The first init() turns sounds on and stores a marker. The later one finds the marker and
        // leaves the stored false alone.
        first.init();
        QVERIFY(first.enabled());
        store.setBool(QStringLiteral("sound_effects_enabled"), false);
        SoundService later(store);
        later.init();
        QVERIFY(!later.enabled());
        QCOMPARE(store.getBool(QStringLiteral("sound_first_launch_done")), std::optional(true));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Results are joined with a bitwise or, so a failing class does not stop the later ones and
    // the exit code is 0 only if each run returned 0. It is no count of failures: 2 and 1 give 3,
    // but 2 and 2 give 2.
    int status = 0;
    {
        TestNotificationService gate;
        status |= QTest::qExec(&gate, argc, argv);
    }
    {
        TestTransferAlerts alerts;
        status |= QTest::qExec(&alerts, argc, argv);
    }
    {
        TestTransferSounds sounds;
        status |= QTest::qExec(&sounds, argc, argv);
    }
    {
        TestTray tray;
        status |= QTest::qExec(&tray, argc, argv);
    }
    return status;
}

#include "tst_alerts.moc"
