// Announces a device that is not there, for tests that need a second voice on the network (an
// impostor using someone else's name, a name full of escape sequences): sends one discovery datagram
// from a chosen local address to a chosen broadcast address every interval, until killed.
//
// Usage: announcer --from ADDRESS --to ADDRESS --name NAME [--fingerprint FP] [--port N] [--interval MS]

#include "discovery/DiscoveryDatagram.h"
#include "protocol/ProtocolPorts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

using namespace lumadrop;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("from"), QStringLiteral("Local address to send from."), QStringLiteral("a")});
    options.addOption({QStringLiteral("to"), QStringLiteral("Address to send to."), QStringLiteral("a")});
    options.addOption({QStringLiteral("name"), QStringLiteral("Device name announced."), QStringLiteral("name")});
    options.addOption({QStringLiteral("fingerprint"), QStringLiteral("Fingerprint announced."), QStringLiteral("fp")});
    options.addOption({QStringLiteral("port"), QStringLiteral("Transfer port announced."), QStringLiteral("n"),
                       QString::number(ProtocolPorts::kTransferPort)});
    options.addOption({QStringLiteral("interval"), QStringLiteral("Milliseconds between datagrams."),
                       QStringLiteral("ms"), QStringLiteral("500")});
    options.process(app);

    QUdpSocket socket;
    if (!socket.bind(QHostAddress(options.value(QStringLiteral("from"))), 0)) {
        std::fprintf(stderr, "announcer: cannot bind: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    DiscoveryAnnouncement announcement;
    announcement.name = options.value(QStringLiteral("name"));
    announcement.color = 1;
    announcement.port = options.value(QStringLiteral("port")).toInt();
    announcement.fingerprint = options.value(QStringLiteral("fingerprint"));
    announcement.version = QStringLiteral("1.0.0");
    announcement.platform = QStringLiteral("linux");
    const QByteArray datagram = DiscoveryDatagram::encode(announcement);
    const QHostAddress to(options.value(QStringLiteral("to")));

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { socket.writeDatagram(datagram, to, ProtocolPorts::kDiscoveryPort); });
    timer.start(options.value(QStringLiteral("interval")).toInt());
    socket.writeDatagram(datagram, to, ProtocolPorts::kDiscoveryPort);
    std::fprintf(stdout, "announcing\n");
    std::fflush(stdout);
    return app.exec();
}
