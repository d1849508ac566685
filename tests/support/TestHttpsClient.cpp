/*
 * Drives a QSslSocket without blocking the calling thread's event loop, so a server living on the
 * same thread can answer while the client waits. request() connects if needed, writes head and
 * body, then hands over to readResponse(), which cuts one response out of _buffer and leaves
 * surplus bytes there for the next call. After a response with Connection: close a fresh socket
 * takes the place of the old one, so the same client can connect again.
 */
#include "TestHttpsClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>

namespace {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. The deadline is looked at between rounds of events, so a slow handler can overrun
// it.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

// The first match wins; a missing header and an empty one both give an empty array.
QByteArray TestHttpsClient::Response::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestHttpsClient::TestHttpsClient(quint16 port, const QString& sourceAddress)
    : _port(port)
    , _source(sourceAddress)
    , _socket(std::make_unique<QSslSocket>()) {
    _socket->setPeerVerifyMode(QSslSocket::VerifyNone);
}

TestHttpsClient::~TestHttpsClient() { _socket->abort(); }

QHostAddress TestHttpsClient::_serverAddress() const {
    // An IPv6 source talks to the IPv6 loopback.
    return QHostAddress(_source).protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                             : QHostAddress(QHostAddress::LocalHost);
}

bool TestHttpsClient::connectPlain(int timeoutMs) {
    if (isConnected())
        return true;
    // Port 0 leaves the source port to the system while the address stays the chosen one, which is
    // what the server sees as its peer.
    if (!_socket->bind(QHostAddress(_source), 0))
        return false;
    _socket->connectToHost(_serverAddress(), _port);
    return spinUntil([this] { return _socket->state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

bool TestHttpsClient::connectToServer(int timeoutMs) {
    if (_socket->isEncrypted() && isConnected())
        return true;
    if (!_socket->bind(QHostAddress(_source), 0))
        return false;
    _socket->connectToHostEncrypted(_serverAddress().toString(), _port);
    // An unconnected socket also ends the wait, so a failed handshake need not use up the timeout;
    // the second isEncrypted() tells success from failure.
    return spinUntil([this] { return _socket->isEncrypted() || _socket->state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs) &&
           _socket->isEncrypted();
}

void TestHttpsClient::sendRaw(const QByteArray& bytes) {
    _socket->write(bytes);
    _socket->flush();
}

bool TestHttpsClient::isConnected() const { return _socket->state() == QAbstractSocket::ConnectedState; }

bool TestHttpsClient::waitForDisconnected(int timeoutMs) {
    return spinUntil([this] { return _socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

std::optional<TestHttpsClient::Response> TestHttpsClient::readResponse(int timeoutMs) {
    // One deadline covers head and body together.
    QDeadlineTimer deadline(timeoutMs);
    auto pull = [this] { _buffer += _socket->readAll(); };
    qsizetype headEnd = -1;
    // The buffer is searched before events are handled, so a response that arrived along with the
    // previous one is returned at once.
    while ((headEnd = _buffer.indexOf("\r\n\r\n")) < 0) {
        // A closed socket ends the wait only once it has no bytes left to pull; a response sent
        // just before the close is still read.
        if (deadline.hasExpired() ||
            (_socket->state() == QAbstractSocket::UnconnectedState && !_socket->bytesAvailable()))
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pull();
    }
    Response response;
    // Splitting at the newline leaves a carriage return on the lines, which the trims below
    // remove. value() gives an empty array for a missing part, so a malformed status line yields
    // status 0 instead of an out-of-range access.
    const QList<QByteArray> lines = _buffer.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    response.status = statusLine.value(1).toInt();
    // Stays 0 without a Content-Length: the body is then empty and whatever follows the head
    // remains in the buffer.
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        response.headers.append({key, value});
        if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // With the head and its four-byte terminator gone, the buffer size counts body bytes and can
    // be compared with length.
    _buffer.remove(0, headEnd + 4);
    while (_buffer.size() < length) {
        if (deadline.hasExpired() ||
            (_socket->state() == QAbstractSocket::UnconnectedState && !_socket->bytesAvailable()))
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pull();
    }
    response.body = _buffer.left(length);
    _buffer.remove(0, length);
    if (response.header("Connection").compare("close", Qt::CaseInsensitive) == 0) {
        // Like any well-behaved client: the server will not read another request here.
        _socket->abort();
        _buffer.clear();
        // The new socket starts with default settings, so the verify mode from the constructor is
        // set again. A reference obtained from socket() earlier is dangling from here on.
        _socket = std::make_unique<QSslSocket>();
        _socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    return response;
}

void TestHttpsClient::sendHead(const QByteArray& method, const QByteArray& path, qint64 declaredLength,
                               const QList<QPair<QByteArray, QByteArray>>& headers) {
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A negative length leaves the header out; 0 still sends "Content-Length: 0".
    if (declaredLength >= 0)
        head += "Content-Length: " + QByteArray::number(declaredLength) + "\r\n";
    for (const auto& [key, value] : headers)
        head += key + ": " + value + "\r\n";
    head += "\r\n";
    sendRaw(head);
}

std::optional<TestHttpsClient::Response> TestHttpsClient::request(const QByteArray& method, const QByteArray& path,
                                                                  const QByteArray& body,
                                                                  const QList<QPair<QByteArray, QByteArray>>& headers) {
    if (!isConnected() && !connectToServer())
        return std::nullopt;
    sendHead(method, path, body.size(), headers);
    if (!body.isEmpty())
        sendRaw(body);
    return readResponse();
}
