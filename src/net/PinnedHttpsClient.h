#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QIODevice;
class QNetworkReply;
class QSslConfiguration;
class QSslSocket;
class QUrl;

namespace lumadrop {

class Clock;

// HTTPS to one peer, trusting exactly the certificate whose fingerprint was announced: no CA roots,
// no host name or date checks, no redirects, no proxy. Requests after a mismatch fail before a byte is
// sent. Every request runs on sockets of the calling thread over at most one kept-alive connection, so
// closing or deleting the client only closes sockets and returns at once, even mid-handshake.
// Replies belong to the client (delete them with deleteLater when done); deleting the client aborts them.
class PinnedHttpsClient : public QObject {
    Q_OBJECT
public:
    // Why a reply ended early. Aborts report OperationCanceledError either way, so this tells a
    // time-out or a refused certificate from the caller's own cancel.
    enum class Failure {
        None,
        PinMismatch,     // the peer presented another certificate than the pinned one
        ConnectTimeout,  // no connection (TCP and TLS) within the connect time-out
        ResponseTimeout, // no response head within the response time-out after the request was sent
    };

    PinnedHttpsClient(QString expectedFingerprint, Clock& clock, QObject* parent = nullptr);
    ~PinnedHttpsClient() override;

    const QString& expectedFingerprint() const { return _expectedFingerprint; }

    // Zero (the default) turns a time-out off. Changes apply to requests made afterwards.
    void setConnectTimeout(std::chrono::milliseconds timeout) { _connectTimeout = timeout; }
    void setResponseTimeout(std::chrono::milliseconds timeout) { _responseTimeout = timeout; }
    std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }
    std::chrono::milliseconds responseTimeout() const { return _responseTimeout; }

    // Whether a request leaves its connection open for the next one.
    enum class Connection { KeepAlive, Close };

    QNetworkReply* get(const QUrl& url);
    QNetworkReply* post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                        Connection connection = Connection::KeepAlive);
    // Streams body (open, readable, possibly sequential) without buffering it; length becomes the
    // Content-Length and must be exact. The body is read only as the connection drains.
    QNetworkReply* post(const QUrl& url, QIODevice* body, qint64 length,
                        const QByteArray& contentType = QByteArrayLiteral("application/octet-stream"));

    // Aborts every request still running and drops kept-alive connections.
    void close();

    static Failure failureOf(const QNetworkReply* reply);

private:
    // A null body makes a GET.
    QNetworkReply* _send(const QUrl& url, QIODevice* body, qint64 length, const QByteArray& contentType,
                         Connection connection);
    QNetworkReply* _track(QNetworkReply* reply, qint64 bodyLength);
    bool _matchesPin(const QNetworkReply* reply) const;
    QSslConfiguration _sslConfiguration() const;
    QSslSocket* _takeIdleSocket(const QString& endpoint);
    void _keepIdle(const QString& endpoint, QSslSocket* socket);
    void _dropIdle();

    QString _expectedFingerprint;
    Clock& _clock;
    std::chrono::milliseconds _connectTimeout{0};
    std::chrono::milliseconds _responseTimeout{0};
    QSslSocket* _idleSocket = nullptr; // the kept-alive connection between two requests
    QString _idleEndpoint;
};

} // namespace lumadrop
