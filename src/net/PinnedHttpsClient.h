#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSslConfiguration;
class QSslSocket;
class QUrl;

namespace lumadrop {

class Clock;

// HTTPS to one peer, trusting exactly the certificate whose fingerprint was announced: no CA roots,
// no host name or date checks, no redirects. Requests after a mismatch fail before a byte is sent.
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

    QNetworkReply* get(const QUrl& url);
    QNetworkReply* post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    // Streams body (open, readable, possibly sequential) without buffering it; length becomes the
    // Content-Length and must be exact. Runs on this thread over one kept-alive connection of its own,
    // reading the body only as the connection drains.
    QNetworkReply* post(const QUrl& url, QIODevice* body, qint64 length,
                        const QByteArray& contentType = QByteArrayLiteral("application/octet-stream"));

    // Aborts every request still running and drops kept-alive connections.
    void close();

    static Failure failureOf(const QNetworkReply* reply);

private:
    QNetworkRequest _request(const QUrl& url) const;
    QNetworkReply* _track(QNetworkReply* reply, qint64 bodyLength);
    bool _matchesPin(const QNetworkReply* reply) const;
    QSslConfiguration _sslConfiguration() const;
    QSslSocket* _takeIdleSocket(const QString& endpoint);
    void _keepIdle(const QString& endpoint, QSslSocket* socket);
    void _dropIdle();

    QString _expectedFingerprint;
    Clock& _clock;
    QNetworkAccessManager* _manager;
    std::chrono::milliseconds _connectTimeout{0};
    std::chrono::milliseconds _responseTimeout{0};
    QSslSocket* _idleSocket = nullptr; // the streamed uploads' connection between two requests
    QString _idleEndpoint;
};

} // namespace lumadrop
