/*
 * Implements the discovery socket on Qt's QUdpSocket, delivering datagrams through the inherited
 * signal.
 */
#pragma once

#include "discovery/DiscoverySocket.h"

#include <QUdpSocket>

namespace lumadrop {

class UdpDiscoverySocket : public DiscoverySocket {
    Q_OBJECT
public:
    explicit UdpDiscoverySocket(QObject* parent = nullptr);

    bool bind(quint16 port) override;
    quint16 localPort() const override;
    bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port) override;

private:
    void _readPending();

    QUdpSocket _socket;
    // True while a follow-up read is queued, so that only one is scheduled at a time.
    bool _readScheduled = false;
};

} // namespace lumadrop
