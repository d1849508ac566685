/*
 * Runs one GET in three stages: waiting for the head, handing on the body, ended. The reply's
 * signals drive it, and one single-shot timer first bounds the wait for the head, then the gap
 * between chunks. Timeouts, errors, refusals by a handler and a normal finish all meet in _end,
 * whose flag turns later signals into no-ops. Call start once.
 */
#include "update/UpdateHttpGet.h"

#include "core/Clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace lumadrop {

UpdateHttpGet::UpdateHttpGet(Clock& clock, const QNetworkRequest& request, std::chrono::milliseconds headTimeout,
                             std::chrono::milliseconds stallTimeout, Handlers handlers, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _request(request)
    , _headTimeout(headTimeout)
    , _stallTimeout(stallTimeout)
    , _handlers(std::move(handlers)) {}

// Destroying a running transfer is silent: the signals are cut before abort, which would emit
// finished, so the ended handler does not run.
UpdateHttpGet::~UpdateHttpGet() {
    _ended = true;
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        delete _reply;
    }
}

void UpdateHttpGet::start() {
    _client = std::make_unique<QNetworkAccessManager>();
    _client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    _timer = _clock.createTimer(this);
    _timer->setSingleShot(true);
    connect(_timer.get(), &Timer::timeout, this, [this] { _end(false); });
    _reply = _client->get(_request);
    // Once this much waits unread, the reply takes no more from the connection until a chunk is
    // read.
    _reply->setReadBufferSize(kChunkBytes);
    connect(_reply, &QNetworkReply::metaDataChanged, this, &UpdateHttpGet::_onHead);
    connect(_reply, &QNetworkReply::readyRead, this, &UpdateHttpGet::_onReadyRead);
    connect(_reply, &QNetworkReply::finished, this, &UpdateHttpGet::_onFinished);
    _timer->start(_headTimeout);
}

void UpdateHttpGet::_onHead() {
    if (_ended || _headSeen)
        return;
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return; // not an HTTP answer yet
    _headSeen = true;
    _timer->stop();
    Head head;
    head.status = status.toInt();
    bool ok = false;
    // A missing or malformed length leaves the field empty, so a handler can tell "unknown" from a
    // declared 0.
    const qint64 length = _reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (ok && length >= 0)
        head.contentLength = length;
    if (!_handlers.head(head)) {
        _end(false);
        return;
    }
    if (_stallTimeout.count() > 0)
        _timer->start(_stallTimeout);
}

void UpdateHttpGet::_onReadyRead() {
    if (_ended)
        return;
    // Makes sure that the head handler has run, and accepted, before the first chunk is handed on.
    _onHead();
    if (_ended || !_headSeen)
        return;
    bool read = false;
    while (!_ended && _reply && _reply->bytesAvailable() > 0) {
        const QByteArray chunk = _reply->read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        read = true;
        if (!_handlers.chunk(chunk)) {
            _end(false);
            return;
        }
    }
    // Only bytes actually read restart the stall time; an empty signal does not.
    if (read && !_ended && _stallTimeout.count() > 0)
        _timer->start(_stallTimeout);
}

void UpdateHttpGet::_onFinished() {
    if (_ended)
        return;
    if (_reply->error() != QNetworkReply::NoError) {
        _end(false);
        return;
    }
    // Bytes still buffered at the finish are delivered before the end is reported.
    _onReadyRead();
    if (_ended)
        return;
    // A finish without any HTTP status counts as incomplete.
    _end(_headSeen);
}

void UpdateHttpGet::_end(bool complete) {
    if (_ended)
        return;
    _ended = true;
    if (_timer)
        _timer->stop();
    // Both go on the next turn of the event loop, which drops the connection; not at once, because this may
    // run inside one of the reply's own signals.
    if (_reply) {
        _reply->disconnect(this);
        _reply->deleteLater();
    }
    if (_client)
        _client.release()->deleteLater();
    // Moved to a local and called last, so the callable stays alive even if it destroys this
    // object.
    if (auto ended = std::move(_handlers.ended))
        ended(complete);
}

} // namespace lumadrop
