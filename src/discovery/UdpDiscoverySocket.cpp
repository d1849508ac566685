/*
 * Carries discovery datagrams over a QUdpSocket and reads them in batches, so that a busy network
 * cannot starve the event loop. Each wake-up handles datagrams up to the limit, discards oversized
 * ones, emits the others and schedules another turn if some are still waiting.
 */
#include "discovery/UdpDiscoverySocket.h"

#include "discovery/DiscoveryLimits.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>

namespace lumadrop {

UdpDiscoverySocket::UdpDiscoverySocket(QObject* parent) : DiscoverySocket(parent) {
    connect(&_socket, &QUdpSocket::readyRead, this, &UdpDiscoverySocket::_readPending);
}

bool UdpDiscoverySocket::bind(quint16 port) {
    // Qt turns SO_BROADCAST on for every UDP socket it creates, so broadcasts need nothing more.
    return _socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

quint16 UdpDiscoverySocket::localPort() const { return _socket.localPort(); }

bool UdpDiscoverySocket::send(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    // A short write counts as a failure, and so does the -1 that writeDatagram returns on error.
    return _socket.writeDatagram(datagram, to, port) == datagram.size();
}

void UdpDiscoverySocket::_readPending() {
    _readScheduled = false;
    QPointer<UdpDiscoverySocket> alive(this);
    for (int handled = 0; _socket.hasPendingDatagrams(); ++handled) {
        if (handled == DiscoveryLimits::kMaxDatagramsPerWake) {
            // readyRead is not repeated for datagrams already waiting: come back after the loop's turn.
            if (!_readScheduled) {
                _readScheduled = true;
                QTimer::singleShot(0, this, &UdpDiscoverySocket::_readPending);
            }
            return;
        }
        const qint64 size = _socket.pendingDatagramSize();
        if (size < 0 || size > DiscoveryLimits::kMaxDatagramBytes) {
            _socket.readDatagram(nullptr, 0); // discards it
            continue;
        }
        const QNetworkDatagram datagram = _socket.receiveDatagram(size);
        if (!datagram.isValid())
            continue;
        Q_EMIT received(datagram.data(), datagram.senderAddress());
        // A receiver may destroy this socket while handling the signal; the guard ends the loop
        // before it touches the dead object's members.
        if (!alive)
            return;
    }
}

} // namespace lumadrop
