#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace lumadrop {

class Clock;
class Timer;

// One GET from the update host on a network client of its own, closed with it. Redirects are answered,
// never followed. The response head must come within the head time; after it, each chunk must come
// within the stall time (zero: no limit). The callbacks may stop the transfer by returning false, and
// ended runs exactly once, after which nothing else is called.
class UpdateHttpGet : public QObject {
    Q_OBJECT
public:
    struct Head {
        int status = 0;
        std::optional<qint64> contentLength;
    };
    struct Handlers {
        std::function<bool(const Head&)> head;
        std::function<bool(const QByteArray&)> chunk;
        // complete: the body arrived whole and no handler stopped it.
        std::function<void(bool complete)> ended;
    };

    // Chunks handed on at most this size; the client buffers no more than this ahead of them.
    static constexpr qint64 kChunkBytes = 64 * 1024;

    UpdateHttpGet(Clock& clock, const QNetworkRequest& request, std::chrono::milliseconds headTimeout,
                  std::chrono::milliseconds stallTimeout, Handlers handlers, QObject* parent = nullptr);
    ~UpdateHttpGet() override;

    void start();

private:
    void _onHead();
    void _onReadyRead();
    void _onFinished();
    void _end(bool complete);

    Clock& _clock;
    QNetworkRequest _request;
    std::chrono::milliseconds _headTimeout;
    std::chrono::milliseconds _stallTimeout;
    Handlers _handlers;
    std::unique_ptr<QNetworkAccessManager> _client;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<Timer> _timer;
    bool _headSeen = false;
    bool _ended = false;
};

} // namespace lumadrop
