#include "app/DesktopRoot.h"
#include "app/ReceiveAvailability.h"
#include "composition/AppServices.h"
#include "core/SystemClock.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/DiscoveryDatagram.h"
#include "discovery/DiscoveryLimits.h"
#include "discovery/WinDiscoveryService.h"
#include "receive/WinLocalServerService.h"
#include "ui/ShellController.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace lumadrop;

// The app's receiving side on real sockets when another program holds the transfer port: the services,
// the desktop root's shell and the availability binding the start-up uses, with the server on loopback
// and discovery on a port the suite listens on too. tst_cantreceive.run gives it a network namespace.
class TestCantReceive : public QObject {
    Q_OBJECT

    // Announcements from the app heard on the discovery port, with the transfer port each names.
    static QList<quint16> announcedPorts(QUdpSocket& listener) {
        QList<quint16> ports;
        while (listener.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = listener.receiveDatagram();
            if (const auto read = DiscoveryDatagram::decode(datagram.data()))
                ports.append(read->port);
        }
        return ports;
    }

private Q_SLOTS:
    void takenPortShowsWhyAndSilencesDiscoveryUntilARetrySucceeds() {
        QTcpServer otherProgram;
        QVERIFY(otherProgram.listen(QHostAddress::LocalHost, 0));
        const quint16 port = otherProgram.serverPort();
        QUdpSocket listener;
        QVERIFY(
            listener.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        AppServices::Options options;
        options.profileDirectory = profile.path();
        options.transferPort = port;
        options.discoveryPort = listener.localPort();
        options.bindAddress = QHostAddress::LocalHost;
        AppServices services(options);
        std::optional<Result<void>> ready;
        services.init([&ready](Result<void> result) { ready = result; });
        // The first start makes the device's key pair on a worker.
        QTRY_VERIFY_WITH_TIMEOUT(ready.has_value(), 60000);
        QVERIFY(ready->ok());
        SystemClock clock;
        DesktopRoot root(&services, clock);
        ShellController& shell = root.shell();
        QVERIFY(!shell.cantReceive()); // nothing tried yet

        // As the start-up does: the binding, the server, then discovery.
        ReceiveAvailability availability(services.server(), services.discovery(), shell);
        services.server().start();
        services.discoveredDevices().watch();
        QTRY_VERIFY(services.discovery().isRunning());
        QVERIFY2(!services.discovery().ownAddresses().isEmpty(),
                 "no address to announce on: run the suite through tst_cantreceive.run");

        QVERIFY(!services.server().isRunning());
        QVERIFY(shell.cantReceive());
        QVERIFY(!shell.serverRunning());
        QCOMPARE(shell.cantReceiveTitle(), QStringLiteral("Can’t receive right now"));
        QVERIFY2(shell.cantReceiveReason().contains(QStringLiteral("port %1").arg(port)),
                 qPrintable(shell.cantReceiveReason()));
        // Two announcement intervals of silence; discovery still listens meanwhile.
        QTest::qWait(int(2 * DiscoveryLimits::kAnnounceInterval.count() + 500));
        QCOMPARE(announcedPorts(listener), QList<quint16>());
        QVERIFY(services.discovery().isRunning());
        QVERIFY(!services.discovery().isAnnouncing());

        // A retry while the port is still held changes nothing.
        shell.retryReceiving();
        QVERIFY(shell.cantReceive());

        otherProgram.close();
        shell.retryReceiving();
        QVERIFY(services.server().isRunning());
        QCOMPARE(services.server().serverPort(), port);
        QVERIFY(!shell.cantReceive());
        QVERIFY(shell.serverRunning());
        QVERIFY(shell.cantReceiveReason().isEmpty());
        QVERIFY(services.discovery().isAnnouncing());
        QList<quint16> heard;
        QTRY_VERIFY((heard += announcedPorts(listener)).size() >= 1);
        QCOMPARE(heard.first(), port);
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(peer.waitForConnected(5000));

        services.server().stop();
        QVERIFY(!services.discovery().isAnnouncing());
        services.discovery().stop();
    }
};

QTEST_MAIN(TestCantReceive)
#include "tst_cantreceive.moc"
