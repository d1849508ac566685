#include "platform/linux/LinuxConnectivityMonitor.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace lumadrop;

namespace {

void ip(const QStringList& arguments) {
    QProcess process;
    process.start("ip", arguments);
    QVERIFY(process.waitForFinished(5000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

} // namespace

// Runs inside its own network namespace (see the .run script): only loopback exists at the start.
class TestConnectivity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressChangesAreReported() {
        QCOMPARE(LinuxConnectivityMonitor::currentKinds(), QStringList{"none"});
        LinuxConnectivityMonitor monitor;
        QSignalSpy spy(&monitor, &ConnectivityMonitor::changed);
        monitor.start();

        // A veth pair: both ends must be up for the link to carry (and count as running).
        ip({"link", "add", "ld0", "type", "veth", "peer", "name", "ld1"});
        ip({"addr", "add", "10.231.0.1/24", "dev", "ld0"});
        ip({"link", "set", "ld1", "up"});
        ip({"link", "set", "ld0", "up"});
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 5000);
        const QStringList up = spy.last().first().toStringList();
        QVERIFY2(!up.contains("none") && !up.isEmpty(), qPrintable(up.join(',')));

        ip({"link", "set", "ld0", "down"});
        QTRY_COMPARE_WITH_TIMEOUT(spy.last().first().toStringList(), QStringList{"none"}, 5000);
        ip({"link", "del", "ld0"});
    }
};

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
