/*
 * Accepts TLS connections on a loopback port the system picks, gathers each socket's decrypted
 * bytes in its own buffer and cuts whole requests out of it. Heads and bodies are recorded in
 * step, and the path alone picks the answer. Everything is driven by signals, so an event loop
 * must run.
 */
#include "LoopbackHttpsServer.h"

#include <QRegularExpression>
#include <QSslSocket>

LoopbackHttpsServer::LoopbackHttpsServer(const QSslConfiguration& configuration, QObject* parent) : QObject(parent) {
    _server.setSslConfiguration(configuration);
    connect(&_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) {
        ++_handshakes;
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { _read(socket); });
        // Without this, a later socket at the same address would inherit leftover bytes. The
        // pointer serves only as a key here.
        connect(socket, &QObject::destroyed, this, [this, socket] { _buffers.remove(socket); });
    });
    connect(&_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // The sockets are already wired up above; taking them off the queue keeps it from filling,
        // which would stop new connections.
        while (_server.hasPendingConnections())
            _server.nextPendingConnection();
    });
    if (!_server.listen(QHostAddress::LocalHost, 0))
        qFatal("Loopback HTTPS server could not listen: %s", qPrintable(_server.errorString()));
}

QUrl LoopbackHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpsServer::_read(QSslSocket* socket) {
    const QByteArray data = socket->readAll();
    _bytesRead += data.size();
    QByteArray& buffer = _buffers[socket];
    buffer += data;
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        static const QRegularExpression lengthHeader(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
        const auto match = lengthHeader.match(QString::fromLatin1(head));
        const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The 4 is the blank line's length: with headEnd 100 and a length of 20, nothing is taken
        // until 124 bytes are buffered.
        if (buffer.size() < headEnd + 4 + length)
            return;
        _heads.append(head);
        _bodies.append(buffer.mid(headEnd + 4, length));
        buffer.remove(0, headEnd + 4 + length);

        const QByteArray path = head.split(' ').value(1);
        if (path == "/silent")
            continue;
        if (path == "/redirect")
            socket->write("HTTP/1.1 302 Found\r\nLocation: /ping\r\nContent-Length: 0\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    }
}
