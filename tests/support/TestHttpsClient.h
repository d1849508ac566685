#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslSocket>

#include <memory>
#include <optional>

// A deliberately simple HTTPS/1.1 client for talking to the server under test byte by byte: it
// accepts any certificate, can bind to a chosen loopback source address, and can send malformed
// or partial requests.
class TestHttpsClient {
public:
    struct Response {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    explicit TestHttpsClient(quint16 port, const QString& sourceAddress = QStringLiteral("127.0.0.1"));
    ~TestHttpsClient();

    bool connectToServer(int timeoutMs = 5000);
    // TCP only, no TLS handshake (for head time-out and connection-limit tests).
    bool connectPlain(int timeoutMs = 5000);
    void sendRaw(const QByteArray& bytes);
    std::optional<Response> readResponse(int timeoutMs = 5000);
    std::optional<Response> request(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                                    const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Sends only the head of a request (with Content-Length: declaredLength).
    void sendHead(const QByteArray& method, const QByteArray& path, qint64 declaredLength,
                  const QList<QPair<QByteArray, QByteArray>>& headers = {});
    bool waitForDisconnected(int timeoutMs = 5000);
    bool isConnected() const;
    QSslSocket& socket() { return *_socket; }

private:
    QHostAddress _serverAddress() const;

    quint16 _port;
    QString _source;
    std::unique_ptr<QSslSocket> _socket;
    QByteArray _buffer;
};
