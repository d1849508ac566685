#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>

// A minimal HTTP/1.1 server over real TLS on 127.0.0.1 that records what reaches it.
// "/silent" is never answered, "/redirect" answers 302 to "/ping", every other path answers 200 "ok".
class LoopbackHttpsServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHttpsServer(const QSslConfiguration& configuration, QObject* parent = nullptr);

    quint16 port() const { return _server.serverPort(); }
    QUrl url(const QString& path) const;

    int handshakesStarted() const { return _handshakes; }
    // Decrypted bytes received on every connection so far.
    qint64 bytesRead() const { return _bytesRead; }
    const QList<QByteArray>& requestHeads() const { return _heads; }
    const QList<QByteArray>& requestBodies() const { return _bodies; }

private:
    void _read(QSslSocket* socket);

    QHash<QSslSocket*, QByteArray> _buffers;
    int _handshakes = 0;
    qint64 _bytesRead = 0;
    QList<QByteArray> _heads;
    QList<QByteArray> _bodies;
    QSslServer _server; // last: its sockets go before the state their handlers touch
};
