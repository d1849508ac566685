/*
 * Checks the alerts of a receiving device from end to end on a real session bus. A signed request
 * goes over HTTPS to the fixture's server, the receive notifier reports the change, and the alerts
 * turn it into a toast, dock progress or a sound. A mock notification server logs the toast calls
 * and sends clicks back as signals, and a listener collects the dock's updates. The toast tests
 * start the mock and check that it is ready before they build a Receiver. The sound test needs no
 * mock, but it needs a sink whose monitor it can record.
 */
#include "ServerFixture.h"
#include "alerts/NotificationService.h"
#include "alerts/WinNotificationSound.h"
#include "alerts/WinTransferAlerts.h"
#include "identity/DeviceNameUtils.h"
#include "platform/AlertWindow.h"
#include "platform/SoundPlayer.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/UnityLauncherProgress.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinReceiveNotifier.h"
#include "send/PeerCancelNotifier.h"
#include "send/WinSendBatchNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

using namespace lumadrop;

namespace {

// An upper limit for the polling waits, which end as soon as their condition holds. Only a failing
// test waits this long.
constexpr int kWaitMs = 10000;

// The desktop's notification server, played by dbusmock's template; it logs every call it gets.
class MockNotificationServer {
public:
    // A failed QVERIFY only returns from this constructor and does not stop the test that called
    // it. That is why ready is set last and each test that uses the mock checks it first.
    MockNotificationServer() {
        _log = _dir.filePath(QStringLiteral("calls.log"));
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start("/usr/bin/python3", {"-m", "dbusmock", "--session", "--template", "notification_daemon", "-p",
                                            "{\"capabilities\": \"body actions persistence\"}", "-l", _log});
        QVERIFY(_process.waitForStarted());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // A started process is not enough: until the mock owns the service name on the bus, calls
        // to that name would not reach it.
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(FreedesktopNotifications::kService).value(), kWaitMs);
        ready = true;
    }
    // Waits until the service name is gone from the bus. Otherwise the next test's mock could find
    // it still taken, or take the old registration for its own.
    ~MockNotificationServer() {
        _process.terminate();
        if (!_process.waitForFinished(kWaitMs))
            _process.kill();
        // Needed after kill(), which does not wait. If the process has already finished, this
        // returns at once.
        _process.waitForFinished();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(FreedesktopNotifications::kService).value(), kWaitMs);
    }

    // The logged calls of one method, each as its logged line.
    QStringList calls(const QString& method) const {
        // The file is opened afresh for each call, so a polling test sees the lines added
        // meanwhile. A log that cannot be opened counts as no calls.
        QFile file(_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            // The method is the second field between spaces and must match as a whole, so "Notify"
            // does not pick up the "CloseNotification" lines.
            if (text.section(u' ', 1, 1) == method)
                lines.append(text);
        }
        return lines;
    }

    // Asks the mock to send a signal as the desktop would. The arguments must have the types the
    // D-Bus signature names: "us" takes an unsigned 32-bit number and a string, hence 1u in the
    // callers.
    void emitSignal(const QString& name, const QString& signature, const QVariantList& args) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(FreedesktopNotifications::kService, FreedesktopNotifications::kPath,
                                           "org.freedesktop.DBus.Mock", "EmitSignal");
        message << QString(FreedesktopNotifications::kInterface) << name << signature << args;
        // Blocks until the mock has replied, so an unknown method or a bad signature fails here
        // and not as a later timeout.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    bool ready = false;

private:
    // Declared first and therefore destroyed last: the log's folder is still there while the
    // process object goes away.
    QTemporaryDir _dir;
    QString _log;
    QProcess _process;
};

// Plays the app's window: a test sets whether it is in front, and raised counts how often it was
// asked to come forward.
struct TestWindow : AlertWindow {
    bool inFront = false;
    int raised = 0;
    bool isInFront() const override { return inFront; }
    void bringToFront() override { ++raised; }
};

// Listens to the dock's progress signal on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    LauncherListener() {
        // Empty service and path mean any sender and any object, so only the interface and signal
        // name select. The slot is given as text, so its parameter types must stay as written in
        // onUpdate.
        QDBusConnection::sessionBus().connect(QString(), QString(), UnityLauncherProgress::kInterface, "Update", this,
                                              SLOT(onUpdate(QString, QVariantMap)));
    }
    QList<QVariantMap> updates;

public Q_SLOTS:
    void onUpdate(const QString& app, const QVariantMap& properties) {
        // Other programs on the bus may send the same signal, so only updates for this app's own
        // entry are kept.
        if (app == QLatin1String(UnityLauncherProgress::kAppUri))
            updates.append(properties);
    }
};

// The requests declare these contents and the uploads send them, so both must come from the same
// list.
const QList<ServerFixture::FileSpec> kFiles{{"a.jpg", "image bytes"}, {"b.jpg", "more image bytes"}};

// A receiving device whose alerts reach the mock server over the session bus.
struct Receiver {
    // The order of the members matters: later ones are built from references to earlier ones, and
    // destruction runs the other way round.
    ServerFixture fixture;
    KnownDevicesService knownDevices{fixture.secrets, fixture.preferences};
    WinReceiveNotifier receive{*fixture.server, knownDevices, fixture.preferences, fixture.clock};
    DeviceNameUtils names{fixture.preferences};
    PeerCancelNotifier cancels{*fixture.identity, fixture.clock};
    WinSendBatchNotifier send{*fixture.identity, fixture.clock, cancels, names};
    NotificationService gate{nullptr, nullptr, fixture.clock};
    FreedesktopNotifications toasts;
    UnityLauncherProgress taskbar;
    TestWindow window;
    WinTransferAlerts alerts{receive, send, gate, toasts, taskbar, window, {}};
    TestHttpsClient sender{fixture.port()};

    // Passes each change of the receive state on to the alerts. The connection is made before
    // watch(), so no change that watching brings can be missed.
    Receiver() {
        QObject::connect(&receive, &WinReceiveNotifier::changed,
                         [this](const WinReceiveState& previous, const WinReceiveState& next) {
                             alerts.onReceiveChanged(previous, next);
                         });
        receive.watch();
    }

    // Sends a signed request and returns its transfer id, or an empty string if it was not
    // answered with 200. It waits for the pending state first, so the caller can answer the
    // request at once.
    QString request() {
        const auto response = sender.request("POST", "/transfer/request", fixture.signedBody(kFiles));
        if (!response || response->status != 200)
            return {};
        // On a timeout the macro does a plain return, which a function returning a QString does
        // not allow. The lambda gives it a void function to leave.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(receive.state().phase(), WinReceivePhase::PendingRequest, kWaitMs); }();
        return QString::fromStdString(Json::parse(response->body.toStdString())["transferId"].get<std::string>());
    }
};

} // namespace

class TestAlertsBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and skips the other tests if it fails.
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run through tst_alertsbus.run"); }

    void acceptFromTheToast() {
        MockNotificationServer server;
        QVERIFY(server.ready);
        // Listening starts before the receiver exists, so its first dock update is not lost.
        LauncherListener launcher;
        Receiver r;
        const QString id = r.request();
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(server.calls("Notify").size(), 1, kWaitMs);
        const QString notify = server.calls("Notify").first();
        // The 0 is the id of the notification to replace, and 0 asks for a new one.
        QVERIFY2(notify.contains("\"Lumadrop\" 0 \"lumadrop\" \"") && notify.contains("wants to send"),
                 qPrintable(notify));
        // Actions are a flat list of key and label pairs. A click reports the key, so "button-0"
        // below means Accept.
        QVERIFY2(notify.contains("\"default\", \"\", \"button-0\", \"Accept\", \"button-1\", \"Decline\""),
                 qPrintable(notify));
        QVERIFY2(notify.contains("\"desktop-entry\": \"lumadrop\""), qPrintable(notify));

        // The server numbers its notifications from 1.
        server.emitSignal("ActionInvoked", "us", {QVariant::fromValue(1u), QStringLiteral("button-0")});
        QTRY_COMPARE_WITH_TIMEOUT(r.receive.state().phase(), WinReceivePhase::Receiving, kWaitMs);
        QCOMPARE(r.window.raised, 1);
        // Answered, so the toast goes.
        QTRY_VERIFY_WITH_TIMEOUT(server.calls("CloseNotification").value(0).endsWith(" 1"), kWaitMs);

        // The dock shows the receive's progress, and no bar once it is over.
        const auto barShown = [&] {
            // Updates pile up in the listener, so a bar that was shown between two polls still
            // counts.
            return std::any_of(launcher.updates.begin(), launcher.updates.end(),
                               [](const QVariantMap& update) { return update.value("progress-visible").toBool(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), kWaitMs);
        for (const auto& file : kFiles) {
            const auto response = r.fixture.upload(r.sender, id, QUrl::toPercentEncoding(file.name), file.content);
            QVERIFY(response && response->status == 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(r.receive.state().phase(), WinReceivePhase::Done, kWaitMs);
        // The wait for barShown() above has made sure there is at least one update, so last() is
        // valid here.
        QTRY_COMPARE_WITH_TIMEOUT(launcher.updates.last().value("progress-visible").toBool(), false, kWaitMs);
        // The result toast follows, without a click being needed.
        QTRY_COMPARE_WITH_TIMEOUT(server.calls("Notify").size(), 2, kWaitMs);
        QVERIFY(server.calls("Notify").last().contains("Show in folder"));
    }

    void answeredInTheWindowClosesTheToast() {
        MockNotificationServer server;
        QVERIFY(server.ready);
        Receiver r;
        QVERIFY(!r.request().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(server.calls("Notify").size(), 1, kWaitMs);
        // Answers through the notifier directly, without the toast having any part in it.
        r.receive.decline();
        QTRY_COMPARE_WITH_TIMEOUT(server.calls("CloseNotification").size(), 1, kWaitMs);
        // A late click on the closed toast answers nothing.
        server.emitSignal("ActionInvoked", "us", {QVariant::fromValue(1u), QStringLiteral("button-0")});
        // Nothing is meant to happen, so there is no condition to wait for. The pause gives a
        // wrong reaction time to show in the checks below.
        QTest::qWait(200);
        QCOMPARE(r.receive.state().phase(), WinReceivePhase::Done);
        QCOMPARE(r.receive.state().note(), std::optional(WinReceiveNote::Declined));
    }

    void noToastWhileTheWindowIsInFront() {
        MockNotificationServer server;
        QVERIFY(server.ready);
        Receiver r;
        // Set before the request, because the alerts ask for it when the request arrives.
        r.window.inFront = true;
        QVERIFY(!r.request().isEmpty());
        // A toast asked for now would be logged well within this time.
        QTest::qWait(500);
        QVERIFY(server.calls("Notify").isEmpty());
    }

    // The sound server is a real one on a null sink (started by tst_alertsbus.run); its monitor is recorded.
    void arrivingRequestPlaysASound_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("sounds on") << true;
        QTest::newRow("sounds off") << false;
    }
    void arrivingRequestPlaysASound() {
        QFETCH(bool, enabled);
        QVERIFY2(!qEnvironmentVariableIsEmpty("LUMADROP_TEST_SINK"), "run through tst_alertsbus.run");
        Receiver r;
        WinNotificationSound sound(r.fixture.preferences, &SoundPlayer::createDefault);
        sound.setEnabled(enabled);
        QObject::connect(&r.receive, &WinReceiveNotifier::changed,
                         [&](const WinReceiveState& previous, const WinReceiveState& next) {
                             sound.onReceiveChanged(previous, next);
                         });
        QProcess recorder;
        // Raw signed 16-bit samples in mono at 44100 Hz: two bytes a sample, which is the step
        // peak() reads in.
        recorder.start("parec", {"-d", qEnvironmentVariable("LUMADROP_TEST_SINK") + ".monitor", "--raw",
                                 "--format=s16le", "--channels=1", "--rate=44100", "--latency-msec=20"});
        QVERIFY(recorder.waitForStarted());
        QTest::qWait(300);
        QByteArray samples;
        // Returns the loudest sample since recording began. The bytes are kept between calls, so a
        // sample split over two reads is joined again and a short cue between two polls is not
        // lost.
        const auto peak = [&] {
            samples += recorder.readAllStandardOutput();
            int loudest = 0;
            // An odd last byte is left for the next call. The sample is widened to int before abs,
            // so that -32768 becomes 32768 without overflow.
            for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
                loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
            return loudest;
        };
        QVERIFY(!r.request().isEmpty());
        // The first cue of a process waits for its sound to load and the server to take the stream: on a
        // busy machine that can take seconds. Silence is judged over three.
        if (enabled) {
            // Full scale is 32768, so 3000 is about a tenth of it: clearly a sound, without
            // depending on the exact volume.
            QTRY_VERIFY_WITH_TIMEOUT(peak() > 3000, 10000);
        } else {
            QTest::qWait(3000);
            QCOMPARE(peak(), 0);
        }
        // Still recording, so it did reach the sound server (an idle null sink may deliver nothing).
        QCOMPARE(recorder.state(), QProcess::Running);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestAlertsBus)
#include "tst_alertsbus.moc"
