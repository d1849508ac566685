/*
 * Checks how recovery requests are gathered into runs, which network and resume events cause one,
 * and two start-up helpers: the launch switch and the trace file. The recovery tests use a
 * VirtualClock that the test itself advances, so their millisecond figures are exact and need no
 * sleeping. The coordinator tests hold a run open with ManualAction until finish(); the service
 * tests install callbacks that call done at once, so a whole run completes inside advance().
 */
#include "FakeConnectivityMonitor.h"
#include "composition/LocalLifecycleRecoveryService.h"
#include "core/LaunchArguments.h"
#include "core/StartupTrace.h"
#include "core/VirtualClock.h"

#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// A recovery whose runs the test finishes by hand, recording when each started.
struct ManualAction {
    VirtualClock& clock;
    QList<qint64> starts;
    // Completion callback of the run in progress, null again once finish() has taken it.
    std::function<void()> pending;

    // The returned action captures this, so the ManualAction must stay where it is and outlive the
    // coordinator. The tests declare it first, which makes it the later of the two to be
    // destroyed.
    LocalRecoveryCoordinator::Action action() {
        return [this](std::function<void()> done) {
            starts.append(clock.monotonicNowMs());
            pending = std::move(done);
        };
    }
    // Needs a started run, because calling an empty std::function throws. The callback is moved
    // out and the field cleared before the call, so a run begun from inside done() could store its
    // own callback without losing it afterwards.
    void finish() {
        auto done = std::move(pending);
        pending = nullptr;
        done();
    }
};

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void burstGivesOneRunAfterTheLastRequest() {
        VirtualClock clock;
        ManualAction run{clock, {}, {}};
        LocalRecoveryCoordinator coordinator(clock, run.action());
        coordinator.request();
        clock.advance(200ms);
        coordinator.request();
        clock.advance(200ms);
        coordinator.request();
        // The requests fall at 0, 200 and 400 ms and each restarts the 750 ms wait, so the clock
        // now stands at 1149, one short of 400 + 750.
        clock.advance(749ms);
        QVERIFY(run.starts.isEmpty());
        clock.advance(1ms);
        QCOMPARE(run.starts, QList<qint64>{1150});
        run.finish();
        // A long quiet stretch shows that the two earlier requests left no run of their own
        // behind.
        clock.advance(10s);
        QCOMPARE(run.starts.size(), 1);
        QVERIFY(!coordinator.isRunning() && !coordinator.isWaiting());
    }

    void requestsDuringARunGiveExactlyOneMore() {
        VirtualClock clock;
        ManualAction run{clock, {}, {}};
        LocalRecoveryCoordinator coordinator(clock, run.action());
        coordinator.request();
        clock.advance(750ms);
        QCOMPARE(run.starts.size(), 1);
        // These arrive at 750, 850 and 950 ms while the run is still open, and collapse into a
        // single rerun flag.
        for (int i = 0; i < 3; ++i) {
            coordinator.request();
            clock.advance(100ms);
        }
        QVERIFY(coordinator.isRerunRequested());
        clock.advance(5s);
        QCOMPARE(run.starts.size(), 1); // never two at once
        run.finish();                   // ends at 750 + 300 + 5000
        // The rerun does not start straight from finish() but goes through the full wait again:
        // 6050 + 750 = 6800.
        QVERIFY(coordinator.isWaiting());
        clock.advance(750ms);
        QCOMPARE(run.starts, (QList<qint64>{750, 6800}));
        run.finish();
        clock.advance(10s);
        QCOMPARE(run.starts.size(), 2);
    }

    // Each inner list is one burst, and runs is the number of network recoveries they cause
    // together. In "lost then back" the first wifi gives one, the loss gives none, and the second
    // wifi differs from the list before it, so it gives another.
    void connectivityChangesAndResumes_data() {
        QTest::addColumn<QList<QStringList>>("changes");
        QTest::addColumn<int>("runs");
        QTest::newRow("none only") << QList<QStringList>{{"none"}} << 0;
        QTest::newRow("wifi") << QList<QStringList>{{"wifi"}} << 1;
        QTest::newRow("ethernet with none") << QList<QStringList>{{"ethernet", "none"}} << 1;
        // an unchanged list is suppressed, so two identical changes in separate bursts still give one run
        QTest::newRow("repeated list") << QList<QStringList>{{"wifi"}, {"wifi"}} << 1;
        QTest::newRow("lost then back") << QList<QStringList>{{"wifi"}, {"none"}, {"wifi"}} << 2;
        // "addresses": the address set changed; "+addresses" after kinds: both in one netlink burst
        QTest::newRow("new address, same kind") << QList<QStringList>{{"wifi"}, {"addresses"}} << 2;
        QTest::newRow("address before any kind") << QList<QStringList>{{"addresses"}} << 1;
        QTest::newRow("address lost while offline") << QList<QStringList>{{"wifi"}, {"none"}, {"addresses"}} << 1;
        QTest::newRow("kind and address at once") << QList<QStringList>{{"ethernet", "+addresses"}} << 1;
    }

    void connectivityChangesAndResumes() {
        QFETCH(QList<QStringList>, changes);
        QFETCH(int, runs);
        VirtualClock clock;
        FakeConnectivityMonitor connectivity;
        LocalLifecycleRecoveryService service(clock, &connectivity);
        int networkRuns = 0;
        service.setRecoverNetwork([&](std::function<void(bool)> done) {
            ++networkRuns;
            done(true);
        });
        service.onAppResumed(); // before init: nothing
        service.init();
        // A second init must not start the monitor again. Had the resume before init been kept,
        // the "none only" row would count one run instead of 0.
        service.init();
        QCOMPARE(connectivity.starts, 1);
        // Copied by value, because removeAll below edits the list.
        for (QStringList kinds : changes) {
            if (kinds == QStringList{"addresses"}) {
                connectivity.deliverAddressChange();
            } else {
                const bool alsoAddresses = kinds.removeAll("+addresses") > 0;
                connectivity.deliver(kinds);
                // The clock does not move between the two deliveries, so they share one wait and
                // give one run.
                if (alsoAddresses)
                    connectivity.deliverAddressChange();
            }
            clock.advance(2s); // each change its own burst
        }
        QCOMPARE(networkRuns, runs);
        // A resume asks for a run even though the network list has not changed since the last one.
        service.onAppResumed();
        clock.advance(750ms);
        QCOMPARE(networkRuns, runs + 1);
    }

    void serverStepFollowsASuccessfulDiscoveryStep() {
        VirtualClock clock;
        // Without a monitor, resumes alone trigger recovery.
        LocalLifecycleRecoveryService service(clock, nullptr);
        // Captured by reference, so flipping it later changes what the second run reports.
        bool discoveryOk = false;
        QStringList order;
        service.setRecoverNetwork([&](std::function<void(bool)> done) {
            order << "network";
            done(discoveryOk);
        });
        service.setRecoverServer([&](std::function<void(bool)> done) {
            order << "server";
            done(true);
        });
        service.init();
        service.onAppResumed();
        clock.advance(750ms);
        QCOMPARE(order, QStringList{"network"});
        discoveryOk = true;
        service.onAppResumed();
        clock.advance(750ms);
        QCOMPARE(order, (QStringList{"network", "network", "server"}));
        QVERIFY(!service.coordinator()->isRunning());
    }

    void launchArguments() {
        // The switch must match exactly: other letter case or an attached value does not count.
        QVERIFY(LaunchArguments({"lumadrop", "--startup"}).startedAtLogin());
        QVERIFY(!LaunchArguments({"lumadrop", "--Startup"}).startedAtLogin());
        QVERIFY(!LaunchArguments({"lumadrop", "--startup=1"}).startedAtLogin());
        QVERIFY(!LaunchArguments().startedAtLogin());
    }

    void startupTrace() {
        QTemporaryDir temp;
        qputenv("TEMP", temp.path().toUtf8());
        const QString path = temp.filePath("lumadrop_startup.txt");

        qunsetenv("LUMADROP_STARTUP_TRACE");
        StartupTrace off;
        off.trace("container");
        QVERIFY(!QFile::exists(path));

        qputenv("LUMADROP_STARTUP_TRACE", ""); // presence alone switches it on
        for (int start = 0; start < 2; ++start) {
            // A new object on each pass stands for a new start, which must append to the file and
            // not replace it.
            StartupTrace on;
            on.trace("container");
            on.trace("tls");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5); // two starts appended, trailing line feed
        const QRegularExpression shape("^\\d+ms (container|tls)$");
        for (int i = 0; i < 4; ++i)
            QVERIFY2(shape.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
        // Counted from the trace's own start (not from boot or the epoch), however loaded the machine.
        QVERIFY2(lines[0].left(lines[0].indexOf("ms")).toLongLong() < 1000, lines[0].constData());

        // An unwritable location loses the line without complaint.
        qputenv("TEMP", "/proc/nonexistent/dir");
        StartupTrace lost;
        lost.trace("x");
        // The environment belongs to the whole process, so both variables are cleared for whatever
        // runs next.
        qunsetenv("LUMADROP_STARTUP_TRACE");
        qunsetenv("TEMP");
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
