#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

namespace lumadrop {

// The datagram socket discovery announces and listens on. Closed when destroyed.
class DiscoverySocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DiscoverySocket() override = default;

    // Binds to 0.0.0.0 on port (0: any free port) with address reuse allowed and broadcast enabled.
    virtual bool bind(quint16 port) = 0;
    // The bound port, 0 while unbound.
    virtual quint16 localPort() const = 0;
    // False when the datagram could not be handed to the network.
    virtual bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port) = 0;

Q_SIGNALS:
    void received(const QByteArray& datagram, const QHostAddress& source);
};

} // namespace lumadrop
