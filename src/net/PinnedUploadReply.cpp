/*
 * Carries one HTTP/1.1 request over a QSslSocket and presents it as a QNetworkReply, streaming the
 * upload instead of holding it in memory. _start connects or takes over a kept-alive socket,
 * _sendHead writes the request head, and _pumpBody refills the socket as it drains. Incoming bytes
 * go through _readAnswer into a Beast parser and from there into _answer, which readData serves.
 * The reply ends through _complete or _fail, and both release the socket before they emit
 * finished(). Signal handlers may abort the reply at any emit, so the code checks isFinished()
 * again before it carries on.
 */
#include "net/PinnedUploadReply.h"

#include <QNetworkProxy>
#include <QSslSocket>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>

namespace lumadrop {

namespace http = boost::beast::http;

namespace {

// The codes a QNetworkAccessManager reply gives for the same socket failures.
QNetworkReply::NetworkError replyErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    // The TLS failures share one reply code, so callers need to test for a single value.
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::TemporaryError:
        return QNetworkReply::TemporaryNetworkFailureError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray bytesOf(boost::beast::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

} // namespace

PinnedUploadReply::PinnedUploadReply(const QUrl& url, const Outgoing& outgoing, QSslSocket* socket,
                                     const QSslConfiguration& sslConfiguration, SocketReturn giveBack, QObject* parent)
    : QNetworkReply(parent)
    , _socket(socket)
    , _sslConfiguration(sslConfiguration)
    , _giveBack(std::move(giveBack))
    , _body(outgoing.body)
    , _length(outgoing.length)
    , _contentType(outgoing.contentType)
    , _keepAlive(outgoing.keepAlive) {
    QNetworkRequest request(url);
    if (outgoing.operation == QNetworkAccessManager::PostOperation) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, _contentType);
        request.setHeader(QNetworkRequest::ContentLengthHeader, _length);
    }
    setRequest(request);
    setUrl(url);
    setOperation(outgoing.operation);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // A reused socket brings the configuration of its own handshake, including the peer
    // certificate, so sslConfiguration() can answer for a request that makes no handshake itself.
    if (_socket) {
        _socket->setParent(this);
        _sslConfiguration = _socket->sslConfiguration();
    }
    _newParser();
    // Queued so that the creator can connect its signals first; PinnedHttpsClient attaches its pin
    // check and timers after this constructor returns.
    QMetaObject::invokeMethod(
        this, [this] { _start(); }, Qt::QueuedConnection);
}

PinnedUploadReply::~PinnedUploadReply() {
    if (_socket) {
        // Disconnecting first keeps the signals of abort() from calling into a half-destroyed
        // object.
        _socket->disconnect(this);
        _socket->abort();
    }
}

// A Beast parser handles one message, so a new one is built for the reply and again after an
// interim answer. With eager set, one put() goes on from the head into the body instead of
// stopping between them.
void PinnedUploadReply::_newParser() {
    _parser.emplace();
    _parser->header_limit(kMaxAnswerHeadBytes);
    _parser->body_limit(kMaxAnswerBodyBytes);
    _parser->eager(true);
}

void PinnedUploadReply::_start() {
    // The reply may have been aborted between its construction and this queued call.
    if (isFinished())
        return;
    if (_socket && _socket->state() == QAbstractSocket::ConnectedState && _socket->isEncrypted()) {
        _attach();
        _sendHead();
        return;
    }
    if (_socket) { // went away while it waited
        _socket->abort();
        _socket->deleteLater();
    }
    _socket = new QSslSocket(this);
    _socket->setProxy(QNetworkProxy::NoProxy);
    _socket->setSslConfiguration(_sslConfiguration);
    _attach();
    connect(_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Copied before the signal, because a handler may end the reply and release the socket;
        // the peer certificate can then still be read from the copy.
        _sslConfiguration = _socket->sslConfiguration();
        Q_EMIT sslErrors(errors);
    });
    connect(_socket, &QSslSocket::encrypted, this, [this] {
        _sslConfiguration = _socket->sslConfiguration();
        Q_EMIT encrypted();
        // A handler may have refused the peer: then nothing of the request goes out.
        if (!isFinished() && _socket)
            _sendHead();
    });
    const QUrl target = url();
    _socket->connectToHostEncrypted(target.host(), quint16(target.port(443)));
}

// Both write signals are needed: on a TLS socket, plain bytes are first encrypted and then wait in
// a second buffer until the network takes them.
void PinnedUploadReply::_attach() {
    connect(_socket, &QSslSocket::bytesWritten, this, [this] { _pumpBody(); });
    connect(_socket, &QSslSocket::encryptedBytesWritten, this, [this] { _pumpBody(); });
    connect(_socket, &QSslSocket::readyRead, this, [this] { _readAnswer(); });
    connect(_socket, &QSslSocket::errorOccurred, this, [this] { _onSocketError(); });
    connect(_socket, &QSslSocket::disconnected, this, [this] { _onSocketError(); });
}

void PinnedUploadReply::_sendHead() {
    const QUrl target = url();
    QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (target.hasQuery())
        path += '?' + target.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without brackets, but the Host header needs them to set the
    // address apart from the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool post = operation() == QNetworkAccessManager::PostOperation;
    QByteArray head;
    head.reserve(256 + path.size());
    head += (post ? "POST " : "GET ") + path + " HTTP/1.1\r\n";
    head += "Host: " + host + ':' + QByteArray::number(target.port(443)) + "\r\n";
    if (post) {
        head += "Content-Type: " + _contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(_length) + "\r\n";
    }
    head += _keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    _socket->write(head);
    // The handshake also triggers encryptedBytesWritten, and with it _pumpBody. This flag holds
    // the body back until the head is in the socket's buffer.
    _headSent = true;
    Q_EMIT requestSent();
    if (isFinished())
        return;
    _pumpBody();
    // Without a body the pump emits no progress, so this reports 0 of 0 once, for a GET too.
    if (!isFinished() && _length == 0)
        Q_EMIT uploadProgress(0, 0);
}

// Runs after the head and again whenever the socket drains, reading until the unsent bytes reach
// kWriteAheadBytes. That bound keeps a large file from piling up in memory when the network is
// slower than the disk.
void PinnedUploadReply::_pumpBody() {
    // An answer that arrived before the end of the body ends the body.
    while (_socket && _headSent && !_headReceived && !_bodyEnded && !isFinished() && _sent < _length &&
           _socket->bytesToWrite() + _socket->encryptedBytesToWrite() < kWriteAheadBytes) {
        // Capped by what is left: with _length 1000 and _sent 990, at most 10 bytes are read. A
        // device holding more than announced thus cannot spill over into the next request on this
        // connection.
        const qint64 want = std::min(kBodyReadBytes, _length - _sent);
        _chunk.resize(want);
        const qint64 got = _body ? _body->read(_chunk.data(), want) : -1;
        // Reading can run the device's own code, which may have aborted this reply.
        if (isFinished() || !_socket)
            return;
        // A missing device counts as ended, and so does a read of 0 bytes with atEnd(). The peer
        // still expects _length bytes, so the request cannot be finished properly.
        if (got < 0 || (got == 0 && _body->atEnd())) {
            // Usually inside the socket's own write signals: aborting it there leaves its queued flush
            // on a torn-down connection, so the reply fails once control is back in the event loop.
            _bodyEnded = true;
            QMetaObject::invokeMethod(
                this, [this] { _fail(UnknownNetworkError, tr("The upload data ended before its announced length")); },
                Qt::QueuedConnection);
            return;
        }
        if (got == 0) { // a device that fills later says so with readyRead
            // This point can be reached many times for one device. UniqueConnection prevents a
            // pile of duplicate connections, and it works with a member function but not with a
            // lambda.
            connect(_body, &QIODevice::readyRead, this, &PinnedUploadReply::_pumpBody, Qt::UniqueConnection);
            return;
        }
        _socket->write(_chunk.constData(), got);
        // Counts bytes handed to the socket, not bytes the peer has received; uploadProgress
        // reports the same figure.
        _sent += got;
        Q_EMIT uploadProgress(_sent, _length);
    }
}

void PinnedUploadReply::_readAnswer() {
    if (!_socket || isFinished())
        return;
    const qint64 available = _socket->bytesAvailable();
    if (available > 0) {
        const qsizetype old = _inbox.size();
        _inbox.resize(old + available);
        const qint64 got = _socket->read(_inbox.data() + old, available);
        _inbox.resize(old + std::max<qint64>(got, 0));
    }
    // put() may take part of its input, for example nothing while the head is incomplete. The rest
    // stays in _inbox and is offered again in front of the next bytes.
    qsizetype used = 0;
    while (used < _inbox.size() && !_parser->is_done()) {
        boost::beast::error_code ec;
        const std::size_t n =
            _parser->put(boost::asio::const_buffer(_inbox.constData() + used, std::size_t(_inbox.size() - used)), ec);
        used += qsizetype(n);
        if (ec == http::error::need_more)
            break;
        if (ec) {
            _fail(ProtocolFailure, tr("Error parsing the answer: %1").arg(QString::fromStdString(ec.message())));
            return;
        }
        if (_parser->is_header_done() && !_headReceived) {
            const int status = _parser->get().result_int();
            // With "100 Continue" followed by "200 OK" in one read, the first message is dropped
            // here and the loop parses the second from the same buffer. 101 is let through as a
            // final answer.
            if (status / 100 == 1 && status != 101) { // interim answers carry nothing for us
                _newParser();
                continue;
            }
            _onHead();
            if (isFinished())
                return;
        }
        // Body bytes are moved out after each step, so the parser's string does not grow with the
        // answer and readers get the data as it arrives.
        std::string& body = _parser->get().body();
        if (!body.empty()) {
            _answer.append(body.data(), qsizetype(body.size()));
            body.clear();
            Q_EMIT readyRead();
            if (isFinished())
                return;
        }
    }
    // Bytes left over after a complete answer stay in _inbox, which makes _complete refuse to
    // reuse the connection.
    _inbox.remove(0, used);
    if (_parser->is_done())
        _complete();
}

void PinnedUploadReply::_onHead() {
    // Set before any signal: it stops _pumpBody from sending more of the body and keeps the head
    // from being handled twice.
    _headReceived = true;
    const auto& message = _parser->get();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, message.result_int());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, bytesOf(message.reason()));
    for (const auto& field : message) {
        const QByteArray name = bytesOf(field.name_string());
        const QByteArray value = bytesOf(field.value());
        // Repeated fields are joined, so two Via lines "a" and "b" read as "a, b"; setRawHeader
        // alone would keep just the last.
        setRawHeader(name, hasRawHeader(name) ? rawHeader(name) + ", " + value : value);
    }
    if (const boost::optional<std::uint64_t> length = _parser->content_length())
        setHeader(QNetworkRequest::ContentLengthHeader, qint64(*length));
    Q_EMIT metaDataChanged();
}

// Serves both errorOccurred and disconnected, which may both fire for one close. After the first
// has ended the reply, the second finds no socket and returns.
void PinnedUploadReply::_onSocketError() {
    if (!_socket || isFinished())
        return;
    // What arrived before the failure may already be the whole answer.
    _readAnswer();
    if (!_socket || isFinished())
        return;
    const QAbstractSocket::SocketError error = _socket->error();
    // Both tests are needed: the error can be reported while the state still says connected, and a
    // disconnect can come without an error.
    const bool closed =
        error == QAbstractSocket::RemoteHostClosedError || _socket->state() != QAbstractSocket::ConnectedState;
    if (_headReceived && closed) {
        boost::beast::error_code ec;
        // Without a Content-Length or chunked coding, the close marks the end of the body and the
        // answer is complete. If 100 bytes were announced and 40 came, the parser reports an error
        // and the reply fails below.
        _parser->put_eof(ec); // a body that runs to the end of the connection
        if (!ec && _parser->is_done())
            return _complete();
    }
    // This is the value error() has when no error was recorded, as after a plain disconnect.
    if (error == QAbstractSocket::UnknownSocketError) {
        if (closed)
            _fail(RemoteHostClosedError, tr("Connection closed"));
        return;
    }
    _fail(replyErrorOf(error), _socket->errorString());
}

// A status such as 404 also ends here without a network error, so callers have to look at the
// status attribute.
void PinnedUploadReply::_complete() {
    // The connection must stand exactly between two messages. If the answer came when 40 of 100
    // body bytes were sent, the peer would take the next request for the remaining 60.
    const bool reusable = _keepAlive && _sent == _length && _parser->keep_alive() && _inbox.isEmpty() && _socket &&
                          _socket->state() == QAbstractSocket::ConnectedState && _socket->bytesAvailable() == 0;
    // Handed back before finished(), so a request made in a finished() handler can already use
    // this connection.
    _releaseSocket(reusable);
    setFinished(true);
    Q_EMIT finished();
}

void PinnedUploadReply::_fail(NetworkError code, const QString& text) {
    if (isFinished())
        return;
    // The state is settled before any signal goes out: the socket is released, the error set and
    // the reply finished, so handlers see the final result and a nested call to _fail does
    // nothing.
    _releaseSocket(false);
    setError(code, text);
    setFinished(true);
    Q_EMIT errorOccurred(code);
    Q_EMIT finished();
}

void PinnedUploadReply::_releaseSocket(bool reusable) {
    if (!_socket)
        return;
    QSslSocket* socket = _socket;
    // Cleared and disconnected first, as abort() emits signals that would otherwise come back as a
    // new socket error.
    _socket = nullptr;
    socket->disconnect(this);
    if (_body)
        _body->disconnect(this);
    // The device is let go but not deleted; it belongs to whoever passed it in or to its parent.
    _body = nullptr;
    if (reusable && _giveBack) {
        // Without this the socket would be deleted together with the reply if the receiver did not
        // give it a new parent.
        socket->setParent(nullptr);
        _giveBack(socket);
        return;
    }
    socket->abort();
    // Deletion is deferred because this often runs inside one of the socket's own signals.
    socket->deleteLater();
}

void PinnedUploadReply::abort() {
    if (isFinished())
        return;
    // Closes the device side before the signals of _fail, so their handlers can no longer read
    // from a canceled reply.
    QNetworkReply::close();
    _fail(OperationCanceledError, tr("Operation canceled"));
}

void PinnedUploadReply::close() {
    if (!isFinished())
        abort();
    QNetworkReply::close();
}

void PinnedUploadReply::ignoreSslErrors() {
    if (_socket)
        _socket->ignoreSslErrors();
}

void PinnedUploadReply::ignoreSslErrorsImplementation(const QList<QSslError>& errors) {
    if (_socket)
        _socket->ignoreSslErrors(errors);
}

void PinnedUploadReply::sslConfigurationImplementation(QSslConfiguration& configuration) const {
    // The live socket has the newest state, such as the peer certificate during the handshake;
    // after its release the stored copy answers.
    configuration = _socket ? _socket->sslConfiguration() : _sslConfiguration;
}

qint64 PinnedUploadReply::bytesAvailable() const { return QNetworkReply::bytesAvailable() + _answer.size(); }

// Returns 0 while more may come and -1 once the reply is finished and drained. With 10 bytes held
// and maxSize 4, it copies 4 and keeps 6; what is unread at finished() can still be fetched.
qint64 PinnedUploadReply::readData(char* data, qint64 maxSize) {
    if (_answer.isEmpty())
        return isFinished() ? -1 : 0;
    const qint64 n = std::min<qint64>(maxSize, _answer.size());
    std::copy_n(_answer.constData(), n, data);
    _answer.remove(0, n);
    return n;
}

} // namespace lumadrop
