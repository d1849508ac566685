#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <optional>

class QSslSocket;

namespace lumadrop {

// One HTTP/1.1 request (GET, or POST with a streamed body) over a TLS socket owned by the calling thread,
// so aborting it only closes a socket and never waits for another thread. The body is read from its
// device only while little is waiting to be sent, so a peer that stops reading also stops the reading of
// the body. Trust is decided by whoever handles sslErrors and encrypted: nothing is written before
// encrypted() has been emitted and the reply is still running afterwards.
class PinnedUploadReply : public QNetworkReply {
    Q_OBJECT
public:
    // Plain text queued in the socket (before and after encryption) below which the next chunk is read.
    static constexpr qint64 kWriteAheadBytes = 512 * 1024;
    static constexpr qint64 kBodyReadBytes = 64 * 1024;
    static constexpr std::uint32_t kMaxAnswerHeadBytes = 16 * 1024;
    static constexpr std::uint64_t kMaxAnswerBodyBytes = 1024 * 1024;

    // Takes an idle socket that is already connected and trusted, and returns it after a clean answer.
    using SocketReturn = std::function<void(QSslSocket*)>;

    // What the request carries besides its URL. A GET has no body (null device, length 0).
    struct Outgoing {
        QNetworkAccessManager::Operation operation = QNetworkAccessManager::PostOperation;
        QIODevice* body = nullptr;
        qint64 length = 0;
        QByteArray contentType;
        bool keepAlive = true; // false: asks the peer to close the connection after its answer
    };

    // socket: an idle connection to reuse, or null to connect with sslConfiguration. Starts from the
    // event loop, so the caller can connect to the signals first.
    PinnedUploadReply(const QUrl& url, const Outgoing& outgoing, QSslSocket* socket,
                      const QSslConfiguration& sslConfiguration, SocketReturn giveBack, QObject* parent = nullptr);
    ~PinnedUploadReply() override;

    void abort() override;
    void close() override;
    void ignoreSslErrors() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override;
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override;

private:
    using Parser = boost::beast::http::response_parser<boost::beast::http::string_body>;

    void _start();
    void _attach();
    void _sendHead();
    void _pumpBody();
    void _readAnswer();
    void _onHead();
    void _onSocketError();
    void _complete();
    void _fail(NetworkError code, const QString& text);
    void _releaseSocket(bool reusable);
    void _newParser();

    QSslSocket* _socket = nullptr;
    QSslConfiguration _sslConfiguration;
    SocketReturn _giveBack;
    QPointer<QIODevice> _body;
    qint64 _length;
    QByteArray _contentType;
    bool _keepAlive;
    QByteArray _chunk;
    qint64 _sent = 0;
    bool _headSent = false;
    bool _headReceived = false;
    bool _bodyEnded = false; // the body device ended or failed before the announced length
    std::optional<Parser> _parser;
    QByteArray _inbox;
    QByteArray _answer;
};

} // namespace lumadrop
