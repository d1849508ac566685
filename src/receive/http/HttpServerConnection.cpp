/*
 * Serves HTTP/1.1 requests one after another on one TLS socket, as a state machine. Bytes go from
 * the socket into a reusable buffer, and _pump() feeds them to the parser, which yields a head,
 * announced by requestReady, and then body pieces for the handler. The handler may take the body
 * with receiveBody() and answers once with respond(). A queued _advance() then chooses between the
 * next request, draining the body rest and closing. _finish() is the single end point for a lost
 * or closed connection.
 */
#include "receive/http/HttpServerConnection.h"

#include "receive/ServerLimits.h"

#include <boost/beast/http/error.hpp>

#include <cstring>

namespace lumadrop {

namespace http = boost::beast::http;

namespace {

// A status without an entry still gives a valid status line, with "Unknown" as its phrase.
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 507:
        return "Insufficient Storage";
    default:
        return "Unknown";
    }
}

} // namespace

HttpServerConnection::HttpServerConnection(QSslSocket* socket, Clock& clock, QObject* parent)
    : QObject(parent)
    , _socket(socket)
    , _clock(clock)
    , _parser(std::make_unique<HttpRequestParser>(ServerLimits::kMaxHeaderBytes)) {
    // The connection owns the socket from here on.
    _socket->setParent(this);
    // With a bounded buffer Qt stops reading when it is full, so a handler that pauses slows the
    // sender down instead of filling memory.
    _socket->setReadBufferSize(ServerLimits::kSocketReadBuffer);
    const QHostAddress peer = _socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    // IPv4-mapped peers read as dotted IPv4, others in their own form.
    _peerAddress = isV4 ? QHostAddress(v4).toString() : peer.toString();

    auto makeTimer = [this](std::function<void()> onTimeout) {
        std::unique_ptr<Timer> timer = _clock.createTimer();
        timer->setSingleShot(true);
        connect(timer.get(), &Timer::timeout, this, std::move(onTimeout));
        return timer;
    };
    // A late head or a stalled body is cut off at once, while an idle keep-alive connection is
    // closed in the orderly way.
    _headTimer = makeTimer([this] { abort(); });
    _idleTimer = makeTimer([this] { _closeGracefully(); });
    _bodyTimer = makeTimer([this] { abort(); });
    _lingerTimer = makeTimer([this] { abort(); });

    connect(_socket, &QSslSocket::encrypted, this, [this] {
        if (_state == State::Handshake) {
            _state = State::Head;
            // Decrypted bytes may already be waiting, so do not rely on a further readyRead.
            _pump();
        }
    });
    connect(_socket, &QSslSocket::readyRead, this, [this] { _pump(); });
    connect(_socket, &QSslSocket::disconnected, this, [this] { _finish(); });
    // An error on a socket that is still connected is left alone here. A lost one may also report
    // disconnected; the second _finish() does nothing.
    connect(_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (_state == State::Linger)
            abort();
        else if (_socket->state() != QAbstractSocket::ConnectedState)
            _finish();
    });
    connect(_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>&) { abort(); });
}

HttpServerConnection::~HttpServerConnection() = default;

void HttpServerConnection::start() {
    // Started before the handshake, so the handshake and the first request head share one time
    // limit.
    _headTimer->start(ServerLimits::kHeadTimeout);
    _socket->startServerEncryption();
}

// Works only between requestReady and the answer; in other states the call is ignored and the
// handler is never invoked.
void HttpServerConnection::receiveBody(BodyHandler handler) {
    if (_state != State::Handler)
        return;
    _body = std::move(handler);
    // The request has no body: end runs at once, inside this call, and chunk is not called.
    if (_parser->is_done()) {
        _state = State::BodyDone;
        if (_body.end)
            _body.end();
        return;
    }
    // A client waiting for permission to send its body gets it only now that the body is wanted.
    if (_parser->head().version >= 11 &&
        _parser->head().field("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    _parser->setBodySink([this](boost::beast::string_view chunk) {
        // Once answered, the handler is done with this request: later body bytes are only drained.
        return _responded || !_body.chunk || _body.chunk(QByteArrayView(chunk.data(), qsizetype(chunk.size())));
    });
    _state = State::Body;
    _bodyTimer->start(ServerLimits::kBodyIdleTimeout);
    // Body bytes that came along with the head are already in the inbox and raise no new signal.
    // If called from within requestReady, this returns at once and the running loop goes on with
    // the body.
    _pump();
}

// Takes effect between two parser calls, so pieces from the input already being parsed can still
// arrive after it.
void HttpServerConnection::pauseBody() {
    if (_state == State::Body)
        _bodyPaused = true;
}

void HttpServerConnection::resumeBody() {
    if (!_bodyPaused)
        return;
    _bodyPaused = false;
    if (_state == State::Body) {
        _bodyTimer->start(ServerLimits::kBodyIdleTimeout);
        // Bytes held back during the pause raise no new readyRead, so reading must be restarted by
        // hand.
        _pump();
    }
}

// Only the first answer to a request counts; later ones, and those on a closing connection, are
// dropped.
void HttpServerConnection::respond(int status, const QByteArray& contentType, const QByteArray& body) {
    if (_responded || _state == State::Closed || _state == State::Linger)
        return;
    _responded = true;
    // Once answered, the handler is no longer told about a lost connection.
    _onLost = nullptr;
    _bodyPaused = false;

    const HttpRequestHead& request = _parser->head();
    if (_state == State::Handler && _parser->is_done())
        _state = State::BodyDone; // no body at all
    switch (_state) {
    case State::BodyDone:
        _closeAfterResponse = _closeAfterResponse || !request.keepAlive;
        break;
    case State::Handler:
    case State::Body: {
        // An answer before the body ended: drain a small rest to keep the connection, else close.
        const bool drainable = request.keepAlive && request.contentLength &&
                               *request.contentLength - _parser->bodyBytesSeen() <= ServerLimits::kMaxDrainBytes;
        _closeAfterResponse = _closeAfterResponse || !drainable;
        break;
    }
    // After a bad head or a stopped body the start of the next request cannot be found, so the
    // connection cannot be reused.
    default:
        _closeAfterResponse = true;
        break;
    }

    QByteArray response;
    response.reserve(160 + body.size());
    response += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (_closeAfterResponse)
        response += "Connection: close\r\n";
    response += "\r\n";
    response += body;
    _socket->write(response);
    // Queued rather than direct, because the handler may answer from inside a parser callback, and
    // moving on can replace that parser.
    _scheduleAdvance();
}

void HttpServerConnection::abort() {
    if (_state == State::Closed)
        return;
    // May emit disconnected right away and so run _finish() already; the call below is then
    // harmless.
    _socket->abort();
    _finish();
}

void HttpServerConnection::_scheduleAdvance() {
    if (_advanceQueued)
        return;
    _advanceQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { _advance(); }, Qt::QueuedConnection);
}

void HttpServerConnection::_advance() {
    _advanceQueued = false;
    if (_state == State::Closed)
        return;
    // A handler that stopped the body may not have answered yet. The pump does nothing in that
    // state, and respond() queues the next advance.
    if (!_responded) {
        _pump();
        return;
    }
    switch (_state) {
    case State::BodyDone:
        if (_closeAfterResponse)
            _closeGracefully();
        else
            _nextRequest();
        break;
    case State::Handler:
    case State::Body:
        if (_closeAfterResponse) {
            _linger();
        } else {
            _state = State::Drain;
            // The rest of the body is still parsed, to find where the next request begins, but
            // goes to nobody.
            _parser->setBodySink({});
            _pump();
        }
        break;
    case State::Head:
    case State::BodyStopped:
        _linger();
        break;
    default:
        break;
    }
}

// Returns false when the socket has nothing to give. With _inboxPos 300 and _inboxEnd 500, the 200
// unparsed bytes move to the front, the positions become 0 and 200, and new data is appended at
// 200.
bool HttpServerConnection::_fillInbox() {
    // One buffer for the connection's life: the unparsed rest (a partial head or chunk line) moves
    // to its front, so steady reading allocates nothing.
    if (_inboxPos > 0) {
        std::memmove(_inbox.data(), _inbox.constData() + _inboxPos, std::size_t(_inboxEnd - _inboxPos));
        _inboxEnd -= _inboxPos;
        _inboxPos = 0;
    }
    if (_inbox.size() - _inboxEnd < ServerLimits::kSocketReadChunk)
        _inbox.resize(_inboxEnd + ServerLimits::kSocketReadChunk);
    const qint64 got = _socket->read(_inbox.data() + _inboxEnd, ServerLimits::kSocketReadChunk);
    if (got <= 0)
        return false;
    _inboxEnd += qsizetype(got);
    return true;
}

// Handlers called from this loop may call back into it. The guard makes such calls return, and the
// loop then acts on whatever state they left behind.
void HttpServerConnection::_pump() {
    if (_pumping)
        return;
    _pumping = true;
    for (;;) {
        if (_state == State::Linger) {
            // Bytes already in the inbox belong to the undelivered rest too, as the parser has not
            // counted them.
            qint64 dropped = _inboxEnd - _inboxPos;
            _inbox.clear();
            _inboxPos = 0;
            _inboxEnd = 0;
            for (qint64 skipped = 0;
                 _socket->bytesAvailable() > 0 && (skipped = _socket->skip(ServerLimits::kSocketReadChunk)) > 0;)
                dropped += skipped;
            // HTTP/1.1 clients read an early answer only once their body is out: while the declared
            // body keeps arriving, keep taking it so that the answer reaches them.
            if (_lingerRest > 0 && dropped > 0) {
                // With 1000 bytes outstanding and 400 dropped, 600 remain and the timer starts
                // anew; once those have come, the connection closes.
                _lingerRest -= dropped;
                if (_lingerRest <= 0) {
                    _lingerRest = 0;
                    _closeGracefully();
                } else {
                    _lingerTimer->start(ServerLimits::kLingerTime);
                }
            }
            break;
        }
        // While a handler decides, or after a body has ended, bytes stay where they are; they may
        // belong to the next request.
        if (_state != State::Head && _state != State::Body && _state != State::Drain)
            break;
        if (_state == State::Body && _bodyPaused)
            break;
        if (_inboxPos >= _inboxEnd && !_fillInbox())
            break;
        // The first byte of a request ends the idle wait and starts the head limit. For the first
        // request that limit already runs since start().
        if (_state == State::Head && !_sawRequestByte) {
            _sawRequestByte = true;
            _idleTimer->stop();
            if (!_headTimer->isActive())
                _headTimer->start(ServerLimits::kHeadTimeout);
        }

        boost::beast::error_code ec;
        const std::size_t used = _parser->put(
            boost::asio::const_buffer(_inbox.constData() + _inboxPos, std::size_t(_inboxEnd - _inboxPos)), ec);
        _inboxPos += qsizetype(used);
        // The parser wants a longer contiguous piece, such as a whole header line. The unused rest
        // stays in the inbox and new bytes are joined to it; without any, the next readyRead
        // continues.
        if (ec == http::error::need_more) {
            if (!_fillInbox())
                break;
            continue;
        }
        // The handler refused a piece. Nothing more is parsed, and the connection waits for its
        // answer before it closes.
        if (ec == boost::asio::error::operation_aborted) {
            _state = State::BodyStopped;
            _bodyTimer->stop();
            _scheduleAdvance();
            break;
        }
        if (ec) {
            _protocolError(ec);
            break;
        }
        if (_state == State::Head) {
            if (_parser->is_header_done()) {
                _headTimer->stop();
                _state = State::Handler;
                // Up to here the parser stops at the end of the head, so the handler can decide
                // before body bytes are parsed. From now on it takes as much as each call offers.
                _parser->eager(true);
                Q_EMIT requestReady(this);
            }
        } else if (_state == State::Body) {
            // A paused body waits for this side, not for the sender.
            if (_bodyPaused)
                _bodyTimer->stop();
            else if (used > 0)
                _bodyTimer->start(ServerLimits::kBodyIdleTimeout);
            if (_parser->is_done()) {
                _state = State::BodyDone;
                _bodyTimer->stop();
                // A request answered early gets no end call, matching the chunks withheld from it.
                if (_body.end && !_responded)
                    _body.end();
            }
        } else if (_state == State::Drain) {
            if (_parser->is_done())
                _nextRequest();
            else if (_parser->bodyBytesSeen() > ServerLimits::kMaxDrainBytes)
                _linger();
        }
    }
    _pumping = false;
}

void HttpServerConnection::_protocolError(const boost::beast::error_code& ec) {
    // Only a bad head is answered.
    if (_state != State::Head) {
        abort(); // a malformed body: the request is lost
        return;
    }
    _closeAfterResponse = true;
    if (ec == http::error::header_limit)
        respondText(431, "Request header too large");
    else
        respondText(400, "Bad request");
}

void HttpServerConnection::_nextRequest() {
    // A parser handles a single message. The inbox is kept, since it may already hold the start of
    // the next request.
    _parser = std::make_unique<HttpRequestParser>(ServerLimits::kMaxHeaderBytes);
    _responded = false;
    _closeAfterResponse = false;
    _body = {};
    _bodyPaused = false;
    _onLost = nullptr;
    _sawRequestByte = false;
    _state = State::Head;
    _idleTimer->start(ServerLimits::kKeepAliveIdle);
    if (_pumping)
        return; // the running pump loop picks the pipelined bytes up
    _pump();
}

void HttpServerConnection::_closeGracefully() {
    if (_state == State::Closed)
        return;
    _lingerRest = 0;
    _headTimer->stop();
    _idleTimer->stop();
    _bodyTimer->stop();
    // Set before disconnecting, which may emit disconnected at once and lead to _finish().
    _state = State::Linger;
    _lingerTimer->start(ServerLimits::kLingerTime);
    // Pending output, such as the answer, is still sent before the socket closes; the timer ends
    // the wait if the peer stalls.
    _socket->disconnectFromHost();
}

// Unlike _closeGracefully(), this keeps the socket open and discards input, so the peer can finish
// sending and read the answer.
void HttpServerConnection::_linger() {
    if (_state == State::Closed)
        return;
    const std::optional<qint64>& declared = _parser->head().contentLength;
    // With 5000 bytes declared and 1200 parsed, 3800 are still expected. In the Head state no
    // complete head exists, so its length is not used.
    if (_state != State::Head && declared)
        _lingerRest = std::max<qint64>(*declared - _parser->bodyBytesSeen(), 0);
    _headTimer->stop();
    _idleTimer->stop();
    _bodyTimer->stop();
    _state = State::Linger;
    _lingerTimer->start(ServerLimits::kLingerTime);
    _pump();
}

void HttpServerConnection::_finish() {
    if (_state == State::Closed)
        return;
    // Set first, so signals and callbacks that lead back here return at once.
    _state = State::Closed;
    _headTimer->stop();
    _idleTimer->stop();
    _bodyTimer->stop();
    _lingerTimer->stop();
    if (!_responded && _onLost) {
        // Moved out before the call, so the callback runs at most once and may safely cause the
        // member to change.
        auto lost = std::move(_onLost);
        _onLost = nullptr;
        lost();
    }
    // Comes last, so this method touches no member after the receivers have run.
    Q_EMIT closed(this);
}

} // namespace lumadrop
