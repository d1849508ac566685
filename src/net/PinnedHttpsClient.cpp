/*
 * Sends GET and POST requests to a peer that is recognised by its certificate's fingerprint, and
 * keeps one idle TLS connection for the next request. _send builds a PinnedUploadReply, handing it
 * the idle socket if the endpoint matches, and _track then adds the pin check and the two
 * time-outs by listening to the reply's signals. When a reply completes on a reusable connection,
 * its callback returns the socket through _keepIdle. The reason for an early end is stored on the
 * reply itself, where failureOf reads it.
 */
#include "net/PinnedHttpsClient.h"

#include "core/CertificateFingerprint.h"
#include "core/Clock.h"
#include "net/PinnedUploadReply.h"

#include <QBuffer>
#include <QIODevice>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace lumadrop {

namespace {

// A dynamic property travels with the reply, so failureOf can be static and needs no client.
constexpr char kFailureProperty[] = "lumadropPinnedFailure";

// Key for matching an idle connection to a request. A URL without a port gets 443, so it shares a
// connection with one that names 443.
QString endpointOf(const QUrl& url) { return url.host() + QLatin1Char(':') + QString::number(url.port(443)); }

// The property must be set before abort(), which emits finished() before it returns: handlers that
// call failureOf there would otherwise read None. A finished reply keeps the outcome it already
// has.
void fail(QNetworkReply* reply, PinnedHttpsClient::Failure failure) {
    if (reply->isFinished())
        return;
    reply->setProperty(kFailureProperty, int(failure));
    reply->abort();
}

} // namespace

PinnedHttpsClient::PinnedHttpsClient(QString expectedFingerprint, Clock& clock, QObject* parent)
    : QObject(parent)
    , _expectedFingerprint(std::move(expectedFingerprint))
    , _clock(clock) {}

// Replies still running are children and go with the QObject base; their destructor aborts their
// sockets without emitting finished().
PinnedHttpsClient::~PinnedHttpsClient() { _dropIdle(); }

PinnedHttpsClient::Failure PinnedHttpsClient::failureOf(const QNetworkReply* reply) {
    const QVariant value = reply ? reply->property(kFailureProperty) : QVariant();
    return value.isValid() ? Failure(value.toInt()) : Failure::None;
}

QSslConfiguration PinnedHttpsClient::_sslConfiguration() const {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Nothing is trusted by a CA, so every handshake raises errors and the pin alone decides.
    ssl.setCaCertificates({});
    // VerifyPeer is what makes the empty CA list raise sslErrors; with verification off the
    // handshake would pass without asking.
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return ssl;
}

QNetworkReply* PinnedHttpsClient::get(const QUrl& url) { return _send(url, nullptr, 0, {}, Connection::KeepAlive); }

QNetworkReply* PinnedHttpsClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                                       Connection connection) {
    // A buffer is made even for an empty body, because a null device would turn the request into a
    // GET. It can get its parent after _send, since the reply starts from the event loop and has
    // not read it yet.
    auto* buffer = new QBuffer();
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    QNetworkReply* reply = _send(url, buffer, body.size(), contentType, connection);
    buffer->setParent(reply); // the body goes with the reply
    return reply;
}

QNetworkReply* PinnedHttpsClient::post(const QUrl& url, QIODevice* body, qint64 length, const QByteArray& contentType) {
    return _send(url, body, length, contentType, Connection::KeepAlive);
}

QNetworkReply* PinnedHttpsClient::_send(const QUrl& url, QIODevice* body, qint64 length, const QByteArray& contentType,
                                        Connection connection) {
    PinnedUploadReply::Outgoing outgoing;
    outgoing.operation = body ? QNetworkAccessManager::PostOperation : QNetworkAccessManager::GetOperation;
    outgoing.body = body;
    outgoing.length = length;
    outgoing.contentType = contentType;
    outgoing.keepAlive = connection == Connection::KeepAlive;
    const QString endpoint = endpointOf(url);
    // The callback may run when the client is already gone; the socket has no parent by then, so
    // it has to be deleted here.
    QPointer<PinnedHttpsClient> self(this);
    auto* reply = new PinnedUploadReply(
        url, outgoing, _takeIdleSocket(endpoint), _sslConfiguration(),
        [self, endpoint](QSslSocket* socket) {
            if (self)
                self->_keepIdle(endpoint, socket);
            else
                socket->deleteLater();
        },
        this);
    return _track(reply, length);
}

// Ownership passes to the caller. An idle socket for another endpoint stays where it is until
// _keepIdle replaces it or it closes.
QSslSocket* PinnedHttpsClient::_takeIdleSocket(const QString& endpoint) {
    if (!_idleSocket || _idleEndpoint != endpoint)
        return nullptr;
    QSslSocket* socket = _idleSocket;
    _idleSocket = nullptr;
    socket->disconnect(this);
    // Unread bytes here belong to no request and would be parsed as the start of the next answer,
    // so such a connection is dropped as if it had closed.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
        socket->abort();
        socket->deleteLater();
        return nullptr;
    }
    return socket;
}

void PinnedHttpsClient::_keepIdle(const QString& endpoint, QSslSocket* socket) {
    // One slot holds the idle connection, so when two parallel requests finish, the later socket
    // replaces the earlier one.
    _dropIdle();
    _idleSocket = socket;
    _idleEndpoint = endpoint;
    socket->setParent(this);
    // Between requests the peer has nothing to say: anything it sends or a close ends the connection.
    const auto drop = [this, socket] {
        if (_idleSocket == socket)
            _dropIdle();
    };
    connect(socket, &QSslSocket::readyRead, this, drop);
    connect(socket, &QSslSocket::disconnected, this, drop);
    connect(socket, &QSslSocket::errorOccurred, this, drop);
}

void PinnedHttpsClient::_dropIdle() {
    if (!_idleSocket)
        return;
    QSslSocket* socket = _idleSocket;
    // Cleared and disconnected before abort(), whose disconnected() signal would otherwise lead
    // back into the drop handler.
    _idleSocket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void PinnedHttpsClient::close() {
    // Aborting emits finished(), and a handler may delete other replies; the guarded pointers turn
    // null then instead of dangling.
    QList<QPointer<QNetworkReply>> running;
    for (QNetworkReply* reply : findChildren<QNetworkReply*>())
        running.append(reply);
    for (const QPointer<QNetworkReply>& reply : running) {
        if (reply && !reply->isFinished())
            reply->abort();
    }
    _dropIdle();
}

// Works during the handshake and after it, as the reply hands out the live socket's configuration.
// A peer without a certificate never matches.
bool PinnedHttpsClient::_matchesPin(const QNetworkReply* reply) const {
    const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
    return !peer.isNull() && CertificateFingerprint::fromDer(peer.toDer()) == _expectedFingerprint;
}

QNetworkReply* PinnedHttpsClient::_track(QNetworkReply* reply, qint64 bodyLength) {
    // On a mismatch the errors are left standing, so the socket itself fails the handshake; the
    // property set here lets failureOf tell this from other TLS failures.
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>&) {
        if (_matchesPin(reply))
            reply->ignoreSslErrors();
        else
            reply->setProperty(kFailureProperty, int(Failure::PinMismatch));
    });
    // Errors can be ignored for a whole connection; check the certificate that actually got through.
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] {
        if (!_matchesPin(reply))
            fail(reply, Failure::PinMismatch);
    });

    Timer* connectTimer = nullptr;
    if (_connectTimeout.count() > 0) {
        connectTimer = _clock.createTimer(reply).release();
        connectTimer->setSingleShot(true);
        connect(connectTimer, &Timer::timeout, reply, [reply] { fail(reply, Failure::ConnectTimeout); });
        connectTimer->start(_connectTimeout);
        // A reused connection emits no encrypted(); the request going out also proves the connection.
        connect(reply, &QNetworkReply::encrypted, connectTimer, &Timer::stop);
        connect(reply, &QNetworkReply::requestSent, connectTimer, &Timer::stop);
        connect(reply, &QNetworkReply::uploadProgress, connectTimer, &Timer::stop);
        connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &Timer::stop);
    }

    if (_responseTimeout.count() > 0) {
        Timer* responseTimer = _clock.createTimer(reply).release();
        responseTimer->setSingleShot(true);
        connect(responseTimer, &Timer::timeout, reply, [reply] { fail(reply, Failure::ResponseTimeout); });
        // The wait for the head starts once the request and its whole body have gone out.
        struct Progress {
            bool requestSent = false;
            bool bodySent = false;
            bool headReceived = false;
        };
        auto progress = std::make_shared<Progress>();
        // A GET or an empty POST has no body to wait for, so requestSent() alone starts the wait.
        progress->bodySent = bodyLength <= 0;
        const auto arm = [progress, responseTimer, timeout = _responseTimeout] {
            if (progress->requestSent && progress->bodySent && !progress->headReceived)
                responseTimer->start(timeout);
        };
        connect(reply, &QNetworkReply::requestSent, responseTimer, [progress, arm] {
            progress->requestSent = true;
            arm();
        });
        connect(reply, &QNetworkReply::uploadProgress, responseTimer, [progress, arm](qint64 sent, qint64 total) {
            // For a body of 100 bytes, progress of 60/100 does nothing and 100/100 starts the
            // timer. The total > 0 test skips the 0/0 progress of an empty body, and bodySent
            // keeps a repeated report from restarting the wait.
            if (!progress->bodySent && total > 0 && sent >= total) {
                progress->bodySent = true;
                arm();
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, responseTimer, [progress, responseTimer] {
            // Set as well as stopping the timer, so that a late signal cannot arm it again while
            // the body of the answer is being read.
            progress->headReceived = true;
            responseTimer->stop();
        });
        connect(reply, &QNetworkReply::finished, responseTimer, &Timer::stop);
    }
    if (connectTimer)
        connect(reply, &QNetworkReply::finished, connectTimer, &Timer::stop);
    return reply;
}

} // namespace lumadrop
