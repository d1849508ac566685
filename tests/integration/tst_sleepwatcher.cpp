/*
 * Checks that the Linux sleep watcher emits resumed when the login manager announces a wake-up,
 * and stays silent otherwise. Where a login manager is needed, a test starts a mock one as a child
 * process, waits for its name on the system bus and makes it emit the sleep signal. The suite
 * needs a private bus, checked once before the tests, because the mock takes the name that a real
 * login manager would hold. Destroying the mock waits until that name is gone, so the next test
 * starts without it.
 */
#include "platform/linux/LinuxSleepWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lumadrop;

namespace {

constexpr int kWaitMs = 10000;

QDBusConnection systemBus() { return QDBusConnection::systemBus(); }

bool logindOnBus() { return systemBus().interface()->isServiceRegistered(LinuxSleepWatcher::kLogindService).value(); }

// logind, played by dbusmock's template on the suite's private system bus.
class MockLogind {
public:
    // QVERIFY only returns from the constructor when it fails, so ready stays false unless the
    // process started and its name appeared; a test must check it before going on.
    MockLogind() {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "logind"});
        QVERIFY(_process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(logindOnBus(), kWaitMs);
        ready = true;
    }
    // The last wait returns at once if the process ended politely, and collects it if it had to be
    // killed.
    ~MockLogind() {
        _process.terminate();
        if (!_process.waitForFinished(kWaitMs))
            _process.kill();
        _process.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!logindOnBus(), kWaitMs);
    }

    // The mock takes interface, signal name, signature and arguments. The call blocks until it
    // replies, so consecutive calls emit in their order.
    void prepareForSleep(bool starting) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(LinuxSleepWatcher::kLogindService, LinuxSleepWatcher::kLogindPath,
                                           "org.freedesktop.DBus.Mock", "EmitSignal");
        message << QString(LinuxSleepWatcher::kManagerInterface) << QString(LinuxSleepWatcher::kPrepareForSleep)
                << QString("b") << QVariantList{starting};
        const QDBusMessage reply = systemBus().call(message);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    bool ready = false;

private:
    QProcess _process;
};

// Hears the same signal as the watcher, on the same connection: once it has heard a signal, so has the
// watcher, which makes "did not fire" something to wait for rather than a guess.
class BusListener : public QObject {
    Q_OBJECT
public:
    BusListener() {
        connected = systemBus().connect(LinuxSleepWatcher::kLogindService, LinuxSleepWatcher::kLogindPath,
                                        LinuxSleepWatcher::kManagerInterface, LinuxSleepWatcher::kPrepareForSleep, this,
                                        SLOT(heard(bool)));
    }
    bool connected = false;
    QList<bool> values;

public Q_SLOTS:
    void heard(bool starting) { values.append(starting); }
};

} // namespace

class SleepWatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Never the machine's own bus: its logind is real and its sleep is not ours to fake.
        const QByteArray privateBus = qgetenv("LUMADROP_PRIVATE_SYSTEM_BUS");
        QVERIFY2(!privateBus.isEmpty() && qgetenv("DBUS_SYSTEM_BUS_ADDRESS") == privateBus,
                 "run through tst_sleepwatcher.run, which starts a private system bus");
        QVERIFY(systemBus().isConnected());
        // A name left on the bus would satisfy the mock's start-up wait too early.
        QVERIFY(!logindOnBus());
    }

    void resumedOnlyOnWake_data() {
        // True means going to sleep, false means awake again, so wakes is the number of false
        // values: true, false, true, false gives 2.
        QTest::addColumn<QList<bool>>("emitted");
        QTest::addColumn<int>("wakes");
        QTest::newRow("wake") << QList<bool>{false} << 1;
        QTest::newRow("going to sleep") << QList<bool>{true} << 0;
        QTest::newRow("two nights") << QList<bool>{true, false, true, false} << 2;
    }
    void resumedOnlyOnWake() {
        QFETCH(QList<bool>, emitted);
        QFETCH(int, wakes);
        // Declared first and so destroyed last, after the watcher and the listener.
        MockLogind logind;
        QVERIFY(logind.ready);
        const std::unique_ptr<SleepWatcher> watcher = SleepWatcher::createDefault();
        QSignalSpy resumed(watcher.get(), &SleepWatcher::resumed);
        BusListener listener;
        QVERIFY(listener.connected);
        for (const bool starting : emitted)
            logind.prepareForSleep(starting);
        QTRY_COMPARE_WITH_TIMEOUT(listener.values, emitted, kWaitMs);
        QCOMPARE(resumed.size(), wakes);
    }

    // The login manager may start after the app (or restart): the watcher follows its name.
    void logindThatAppearsLater() {
        // Created before the mock: listening must succeed while nobody owns the name.
        LinuxSleepWatcher watcher(systemBus());
        QVERIFY(watcher.isListening());
        QSignalSpy resumed(&watcher, &SleepWatcher::resumed);
        MockLogind logind;
        QVERIFY(logind.ready);
        logind.prepareForSleep(false);
        QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, kWaitMs);
    }

    void noBusIsQuiet() {
        // Any warning fails the test, so a missing bus must be handled without logging.
        QTest::failOnWarning(QRegularExpression(".*"));
        QTemporaryDir dir;
        const QDBusConnection missing = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=%1").arg(dir.filePath("no-bus")), QStringLiteral("missing"));
        LinuxSleepWatcher watcher(missing);
        QVERIFY(!watcher.isListening());
        QDBusConnection::disconnectFromBus(QStringLiteral("missing"));
    }
};

QTEST_GUILESS_MAIN(SleepWatcherTest)
#include "tst_sleepwatcher.moc"
