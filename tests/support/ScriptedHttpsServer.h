#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

#include <functional>

// A misbehaving peer on demand: an HTTP/1.1 server over real TLS on 127.0.0.1 whose answers a test
// writes byte for byte, and which records every request that reached it. With neverRead set, it
// completes the handshake and then reads nothing at all, so TCP pushes back on the sender.
class ScriptedHttpsServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray head;
        QByteArray body;
    };
    // The raw bytes to send back (empty: no answer).
    using Handler = std::function<QByteArray(const Request&)>;

    ScriptedHttpsServer(const QSslConfiguration& configuration, Handler handler, QObject* parent = nullptr);

    quint16 port() const { return _server.serverPort(); }
    void setNeverRead(bool neverRead) { _neverRead = neverRead; }
    const QList<Request>& requests() const { return _requests; }
    int countPathPrefix(const QByteArray& prefix) const;
    int connections() const { return _connections; }

    static QByteArray json(int status, const QByteArray& body);

private:
    void _read(QSslSocket* socket);

    Handler _handler;
    bool _neverRead = false;
    int _connections = 0;
    QHash<QSslSocket*, QByteArray> _buffers;
    QList<Request> _requests;
    QSslServer _server; // last: its sockets go before the state their handlers touch
};
