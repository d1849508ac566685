/*
 * Runs LinuxSystemMotionSetting against a real session bus and checks which source decides whether
 * animations count as disabled. A Python dbusmock process plays the settings portal, and a
 * kdeglobals file in a temporary folder supplies the KDE value that decides when the portal gives
 * no usable answer. Answers arrive through a callback, so the helpers keep the event loop turning
 * until one comes or a limit passes. Each mock claims the portal's bus name and has to give it up
 * before the next test starts.
 */
#include "TempDir.h"
#include "platform/linux/LinuxSystemMotionSetting.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lumadrop;

namespace {

constexpr int kStartWaitMs = 10000;
constexpr int kAnswerWaitMs = 5000;
// Far below the mock's delay, so that the fallback answers.
constexpr int kShortPortalTimeoutMs = 200;

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The condition is evaluated once more after the loop, so one that turns true during the last
// round of events still counts, and it is checked at least once even with a limit of zero.
template <typename Done>
bool waitUntil(Done done, int maxMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < maxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A settings portal on the test's session bus whose Read runs the given Python code (dbusmock).
class MockPortal {
public:
    // A failed QVERIFY only returns from this constructor and leaves the object half set up.
    // Callers must therefore check ready, which is set after the last step.
    explicit MockPortal(const QString& readCode) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start("/usr/bin/python3",
                       {"-m", "dbusmock", "--session", LinuxSystemMotionSetting::kPortalService,
                        LinuxSystemMotionSetting::kPortalPath, LinuxSystemMotionSetting::kPortalInterface});
        QVERIFY(_process.waitForStarted());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // A started process has not necessarily claimed its bus name yet, and AddMethod can reach
        // it only once it has.
        QVERIFY(waitUntil([&] { return bus->isServiceRegistered(LinuxSystemMotionSetting::kPortalService).value(); },
                          kStartWaitMs));
        QDBusMessage add = QDBusMessage::createMethodCall(LinuxSystemMotionSetting::kPortalService,
                                                          LinuxSystemMotionSetting::kPortalPath,
                                                          "org.freedesktop.DBus.Mock", "AddMethod");
        add << QString(LinuxSystemMotionSetting::kPortalInterface) << QString("Read") << QString("ss") << QString("v")
            << readCode;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(add);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        ready = true;
    }
    // Waiting for the process alone is not enough: if the bus still listed the old name, the next
    // MockPortal could take that registration for its own and send AddMethod to a process that is
    // gone.
    ~MockPortal() {
        _process.terminate();
        if (!_process.waitForFinished(kStartWaitMs))
            _process.kill();
        _process.waitForFinished();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        waitUntil([&] { return !bus->isServiceRegistered(LinuxSystemMotionSetting::kPortalService).value(); },
                  kStartWaitMs);
    }
    bool ready = false;

private:
    QProcess _process;
};

std::optional<bool> query(LinuxSystemMotionSetting& setting) {
    std::optional<bool> answer;
    setting.queryAnimationsDisabled([&](bool disabled) { answer = disabled; });
    waitUntil([&] { return answer.has_value(); }, kAnswerWaitMs);
    return answer;
}

const QByteArray kKdeOff = "[KDE]\nAnimationDurationFactor=0\n";
const QByteArray kKdeOn = "[KDE]\nAnimationDurationFactor=1\n";

} // namespace

class MotionPortalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run through tst_motionportal.run");
        QVERIFY2(!LinuxSystemMotionSetting::readGSettings().has_value(), "the run script hides system schemas");
    }

    void portalAnswer_data() {
        QTest::addColumn<QString>("readCode");
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<bool>("disabled");
        // The portal reports whether animations are enabled, so False means disabled is true.
        // Where the portal should win, kdeglobals says the opposite: here KDE alone would give
        // false, so true can only come from the portal.
        QTest::newRow("off, wrapped twice") << "ret = dbus.Boolean(False, variant_level=2)" << kKdeOn << true;
        QTest::newRow("on beats KDE") << "ret = dbus.Boolean(True, variant_level=2)" << kKdeOff << false;
        QTest::newRow("off, wrapped once") << "ret = dbus.Boolean(False, variant_level=1)" << kKdeOn << true;
        QTest::newRow("not a bool: KDE decides") << "ret = dbus.String('false', variant_level=2)" << kKdeOff << true;
        QTest::newRow("error: KDE decides") << "raise dbus.exceptions.DBusException('no such setting', "
                                               "name='org.freedesktop.portal.Error.NotFound')"
                                            << kKdeOff << true;
        // An empty array means no kdeglobals is written at all. With no source left, animations
        // count as not disabled.
        QTest::newRow("error and nothing else")
            << "raise dbus.exceptions.DBusException('x', name='org.x.Failed')" << QByteArray() << false;
    }
    void portalAnswer() {
        QFETCH(QString, readCode);
        QFETCH(QByteArray, kdeglobals);
        QFETCH(bool, disabled);
        TempDir config;
        if (!kdeglobals.isEmpty())
            QVERIFY(writeAll(config.file("kdeglobals"), kdeglobals));
        MockPortal portal(readCode);
        QVERIFY(portal.ready);
        LinuxSystemMotionSetting setting(QDBusConnection::sessionBus(), config.path());
        QCOMPARE(query(setting), std::optional<bool>(disabled));
    }

    void noPortalOnTheBus() {
        TempDir config;
        LinuxSystemMotionSetting setting(QDBusConnection::sessionBus(), config.path());
        QCOMPARE(query(setting), std::optional<bool>(false));
        QVERIFY(writeAll(config.file("kdeglobals"), kKdeOff));
        // The same object must notice a file written after its first query, so a value cached from
        // that query would fail here.
        QCOMPARE(query(setting), std::optional<bool>(true));
    }

    void silentPortalTimesOut() {
        TempDir config;
        QVERIFY(writeAll(config.file("kdeglobals"), kKdeOff));
        // The reply needs 3 seconds and the limit is 200 ms. The portal's True would give false,
        // so the expected true shows that KDE answered.
        MockPortal portal("import time; time.sleep(3); ret = dbus.Boolean(True, variant_level=2)");
        QVERIFY(portal.ready);
        LinuxSystemMotionSetting setting(QDBusConnection::sessionBus(), config.path(), kShortPortalTimeoutMs);
        QCOMPARE(query(setting), std::optional<bool>(true));
    }

    void noAnswerAfterDestruction() {
        TempDir config;
        MockPortal portal("ret = dbus.Boolean(False, variant_level=2)");
        QVERIFY(portal.ready);
        bool answered = false;
        auto setting = std::make_unique<LinuxSystemMotionSetting>(QDBusConnection::sessionBus(), config.path());
        setting->queryAnimationsDisabled([&](bool) { answered = true; });
        setting.reset();
        // A second query on a live object shows when the first answer would have arrived.
        LinuxSystemMotionSetting other(QDBusConnection::sessionBus(), config.path());
        // The config folder is empty, so true can only be the portal's reply to the second query.
        QCOMPARE(query(other), std::optional<bool>(true));
        QVERIFY(!answered);
    }

    void withoutBus() {
        TempDir config;
        QVERIFY(writeAll(config.file("kdeglobals"), kKdeOff));
        LinuxSystemMotionSetting setting(QDBusConnection(QString("not connected")), config.path());
        std::optional<bool> answer;
        setting.queryAnimationsDisabled([&](bool disabled) { answer = disabled; });
        // No events are processed before this comparison: without a bus the callback has to run
        // before queryAnimationsDisabled returns.
        QCOMPARE(answer, std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(MotionPortalTest)
#include "tst_motionportal.moc"
