/*
 * Hands out sockets through factory() that write to a shared record instead of a real network.
 * Sends from all of them collect in sent, while deliver() goes the other way and raises received
 * on the newest socket still alive. The sockets hold a reference to this object and the factory
 * captures it, so it must outlive both.
 */
#pragma once

#include "discovery/DiscoverySocket.h"
#include "discovery/WinDiscoveryService.h"

#include <QList>
#include <QPointer>
#include <QSet>

// Stands in for the network under a discovery service: records what its sockets would send, lets
// a test deliver datagrams from any source address, and can refuse chosen ports.
class FakeDiscoveryNetwork {
public:
    struct Sent {
        QByteArray datagram;
        QString to;
        quint16 port;
    };

    class Socket : public lumadrop::DiscoverySocket {
    public:
        explicit Socket(FakeDiscoveryNetwork& network) : _network(network) {}
        bool bind(quint16 port) override {
            if (_network.refusedPorts.contains(port))
                return false;
            // Port 0 means any free port, so a fixed number stands in: bind(0) leaves localPort()
            // at 40000, bind(5000) at 5000.
            _port = port == 0 ? 40000 : port;
            return true;
        }
        quint16 localPort() const override { return _port; }
        bool send(const QByteArray& datagram, const QHostAddress& to, quint16 port) override {
            // Recorded before the result is decided, so sent also holds datagrams to
            // failingTargets, for which send() returns false.
            _network.sent.append({datagram, to.toString(), port});
            return !_network.failingTargets.contains(to.toString());
        }
        void deliver(const QByteArray& datagram, const QHostAddress& source) { Q_EMIT received(datagram, source); }

    private:
        FakeDiscoveryNetwork& _network;
        quint16 _port = 0;
    };

    lumadrop::WinDiscoveryService::SocketFactory factory() {
        return [this] {
            auto socket = std::make_unique<Socket>(*this);
            // Ownership goes to the caller; the QPointer kept here turns null once the socket is
            // destroyed.
            created.append(socket.get());
            return socket;
        };
    }

    // Sockets made and not yet destroyed.
    int liveSockets() const {
        int live = 0;
        for (const auto& socket : created)
            live += socket ? 1 : 0;
        return live;
    }
    Socket* current() const {
        for (auto it = created.crbegin(); it != created.crend(); ++it) {
            // The cast relies on created holding only what factory() appends.
            if (*it)
                return static_cast<Socket*>(it->data());
        }
        return nullptr;
    }
    // True when a bound socket took it.
    bool deliver(const QByteArray& datagram, const QString& source) {
        Socket* socket = current();
        if (!socket)
            return false;
        socket->deliver(datagram, QHostAddress(source));
        return true;
    }
    QStringList targets() const {
        QStringList list;
        for (const Sent& s : sent)
            list.append(s.to);
        return list;
    }

    QList<QPointer<lumadrop::DiscoverySocket>> created;
    QList<Sent> sent;
    QSet<quint16> refusedPorts;
    QSet<QString> failingTargets;
};
