/*
 * Reads requests arriving over TLS, records each one and writes back the bytes the handler returns
 * for it. The handler runs inside the read, so requests on one connection are answered in order.
 * The never-read flag is looked at once per connection, as its handshake starts, so it must be set
 * before the client connects.
 */
#include "ScriptedHttpsServer.h"

#include <QRegularExpression>
#include <QSslSocket>

ScriptedHttpsServer::ScriptedHttpsServer(const QSslConfiguration& configuration, Handler handler, QObject* parent)
    : QObject(parent)
    , _handler(std::move(handler)) {
    _server.setSslConfiguration(configuration);
    connect(&_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) {
        // Counted before the flag is checked, so connections that are never read show up in
        // connections() too.
        ++_connections;
        if (_neverRead) {
            // Hold at most a byte: the kernel buffers fill and the sender's writes stop.
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            connect(socket, &QSslSocket::encrypted, socket, [socket] { socket->setReadBufferSize(1); });
            // Leaving here skips the readyRead hookup, so nothing takes out the buffered byte and
            // no request is recorded.
            return;
        }
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { _read(socket); });
        connect(socket, &QObject::destroyed, this, [this, socket] { _buffers.remove(socket); });
    });
    connect(&_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (_server.hasPendingConnections())
            _server.nextPendingConnection();
    });
    if (!_server.listen(QHostAddress::LocalHost, 0))
        qFatal("Scripted HTTPS server could not listen: %s", qPrintable(_server.errorString()));
}

int ScriptedHttpsServer::countPathPrefix(const QByteArray& prefix) const {
    int count = 0;
    for (const Request& request : _requests)
        count += request.path.startsWith(prefix) ? 1 : 0;
    return count;
}

QByteArray ScriptedHttpsServer::json(int status, const QByteArray& body) {
    // The length is taken from the body in bytes: json(404, "{}") announces 2. The reason phrase
    // is a fixed X whatever the status.
    return "HTTP/1.1 " + QByteArray::number(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

void ScriptedHttpsServer::_read(QSslSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several, so whole ones are taken until the rest is
    // incomplete and waits for more data.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        static const QRegularExpression lengthHeader(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
        const auto match = lengthHeader.match(QString::fromLatin1(head));
        const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (buffer.size() < headEnd + 4 + length)
            return;
        // For "POST /a HTTP/1.1" this gives the method POST and the path /a; value() yields an
        // empty string for a missing word.
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        Request request{words.value(0), words.value(1), head, buffer.mid(headEnd + 4, length)};
        buffer.remove(0, headEnd + 4 + length);
        // Stored before the handler runs, so a handler that looks at requests() finds the current
        // one last.
        _requests.append(request);
        const QByteArray answer = _handler(request);
        if (!answer.isEmpty())
            socket->write(answer);
    }
}
