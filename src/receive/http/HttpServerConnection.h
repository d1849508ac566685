#pragma once

#include "core/Clock.h"
#include "receive/http/HttpRequestParser.h"

#include <QObject>
#include <QSslSocket>

#include <functional>
#include <memory>

namespace lumadrop {

// One accepted TLS connection speaking HTTP/1.1 with keep-alive. After a request head arrives it
// waits for its handler, which either answers at once or asks for the body; the body is then fed
// to the handler as it arrives, with TCP pushing back on the sender while the handler is busy.
class HttpServerConnection : public QObject {
    Q_OBJECT
public:
    struct BodyHandler {
        std::function<bool(QByteArrayView chunk)> chunk; // false: stop reading (the handler answers)
        std::function<void()> end;                       // the whole body arrived
    };

    HttpServerConnection(QSslSocket* socket, Clock& clock, QObject* parent = nullptr);
    ~HttpServerConnection() override;

    void start();

    const HttpRequestHead& head() const { return _parser->head(); }
    QString peerAddress() const { return _peerAddress; }

    void receiveBody(BodyHandler handler);
    // The body handler cannot take more for now: stop reading (TCP pushes back) until resumeBody().
    void pauseBody();
    void resumeBody();
    // Called once if the connection ends before the current request was answered.
    void setLostHandler(std::function<void()> lost) { _onLost = std::move(lost); }
    void respond(int status, const QByteArray& contentType, const QByteArray& body);
    void respondJson(int status, const QByteArray& json) { respond(status, "application/json", json); }
    void respondText(int status, const QByteArray& text) { respond(status, "text/plain; charset=utf-8", text); }

    bool isClosed() const { return _state == State::Closed; }
    void abort();

Q_SIGNALS:
    void requestReady(lumadrop::HttpServerConnection* connection);
    void closed(lumadrop::HttpServerConnection* connection);

private:
    enum class State { Handshake, Head, Handler, Body, BodyStopped, BodyDone, Drain, Linger, Closed };

    void _pump();
    bool _fillInbox();
    void _feedParser();
    void _advance();
    void _scheduleAdvance();
    void _nextRequest();
    void _closeGracefully();
    void _linger();
    void _finish();
    void _protocolError(const boost::beast::error_code& ec);

    QSslSocket* _socket;
    Clock& _clock;
    QString _peerAddress;
    std::unique_ptr<HttpRequestParser> _parser;
    State _state = State::Handshake;
    QByteArray _inbox; // bytes [_inboxPos, _inboxEnd) are read but not parsed yet
    qsizetype _inboxPos = 0;
    qsizetype _inboxEnd = 0;
    BodyHandler _body;
    std::function<void()> _onLost;
    bool _responded = false;
    bool _closeAfterResponse = false;
    bool _pumping = false;
    bool _bodyPaused = false;
    bool _advanceQueued = false;
    bool _sawRequestByte = false;
    qint64 _lingerRest = 0; // declared body bytes still to come after an early answer
    std::unique_ptr<Timer> _headTimer;
    std::unique_ptr<Timer> _idleTimer;
    std::unique_ptr<Timer> _bodyTimer;
    std::unique_ptr<Timer> _lingerTimer;
};

} // namespace lumadrop
