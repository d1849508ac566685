/*
 * Gathers a reply through its signals and hands over one PeerAnswer at the end. metaDataChanged
 * checks the announced length and starts the body timer, readyRead collects, and finished takes
 * the rest, fills in status and errors and queues done. The handlers share one State, held by a
 * shared pointer because they outlive the call to read().
 */
#include "send/PeerAnswerReader.h"

#include "core/Clock.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace lumadrop {

void PeerAnswerReader::read(QNetworkReply* reply, Clock& clock, qint64 maxBodyBytes,
                            std::chrono::milliseconds bodyTimeout, QObject* context,
                            std::function<void(const PeerAnswer&)> done) {
    struct State {
        PeerAnswer answer;
        bool delivered = false;
    };
    auto state = std::make_shared<State>();
    // Beyond the cap plus one byte nothing is kept: the one byte tells an over-long body apart.
    reply->setReadBufferSize(maxBodyBytes + 1);

    const auto collect = [reply, state, maxBodyBytes] {
        // Aborting closes the reply, and the finished handler still calls collect afterwards.
        if (state->answer.tooLarge || !reply->isOpen())
            return;
        // With a cap of 10 and 8 bytes held, at most 3 more are read; an 11th byte proves the body
        // too long.
        state->answer.body += reply->read(maxBodyBytes + 1 - state->answer.body.size());
        if (state->answer.body.size() > maxBodyBytes) {
            // abort() can emit finished before it returns, and that handler copies the answer, so
            // the flag and the emptied body must be in place first.
            state->answer.tooLarge = true;
            state->answer.body.clear();
            reply->abort();
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, maxBodyBytes, bodyTimeout, &clock] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced length over the cap ends the reply early; a body without a declared length
        // is caught by collect instead.
        if (length.isValid() && length.toLongLong() > maxBodyBytes) {
            state->answer.tooLarge = true;
            reply->abort();
            return;
        }
        // metaDataChanged can come more than once for a reply; the property lets only the first
        // one start the timer, so later ones do not extend the time.
        if (bodyTimeout.count() > 0 && !reply->property("lumadropBodyTimer").isValid()) {
            reply->setProperty("lumadropBodyTimer", true);
            Timer* timer = clock.createTimer(reply).release();
            timer->setSingleShot(true);
            QObject::connect(timer, &Timer::timeout, reply, [reply, state] {
                if (reply->isFinished())
                    return;
                state->answer.bodyTimedOut = true;
                reply->abort();
            });
            QObject::connect(reply, &QNetworkReply::finished, timer, &Timer::stop);
            timer->start(bodyTimeout);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, collect);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, state, collect, context = QPointer<QObject>(context), done = std::move(done)] {
                         if (state->delivered)
                             return;
                         // Set before collect(), which may abort the reply, so that a repeated
                         // finished cannot queue done twice.
                         state->delivered = true;
                         collect();
                         PeerAnswer& answer = state->answer;
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         answer.status = status.isValid() ? status.toInt() : 0;
                         answer.networkError = reply->error();
                         answer.networkErrorText = reply->errorString();
                         answer.failure = PinnedHttpsClient::failureOf(reply);
                         // Comes before the context check, so the reply is freed even when nobody
                         // is left to hear the answer.
                         reply->deleteLater();
                         if (!context)
                             return;
                         // Never inside the caller's own abort or close: the answer always arrives later.
                         QMetaObject::invokeMethod(
                             context.data(),
                             [context, done, answer = state->answer] {
                                 if (context)
                                     done(answer);
                             },
                             Qt::QueuedConnection);
                     });
}

} // namespace lumadrop
