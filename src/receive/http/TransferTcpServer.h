#pragma once

#include <QTcpServer>

namespace lumadrop {

// Hands accepted sockets over as descriptors, so that TLS, limits and time-outs are set before the
// handshake begins.
class TransferTcpServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

Q_SIGNALS:
    void accepted(qintptr socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override { Q_EMIT accepted(socketDescriptor); }
};

} // namespace lumadrop
