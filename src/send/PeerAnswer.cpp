/*
 * Judges a finished request: answered() tells whether a whole answer came, and errorKind() sorts a
 * failure by its cause. Both weigh the client's own failure, the two body flags and Qt's network
 * error.
 */
#include "send/PeerAnswer.h"

namespace lumadrop {

namespace {

// Qt's codes below 200 describe the connection or a proxy; codes from 200 on describe HTTP answers.
bool isTransportError(QNetworkReply::NetworkError error) {
    // A 404 arrives as ContentNotFoundError, 203, and still counts as an answer; TimeoutError, 4,
    // does not.
    return error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied);
}

} // namespace

bool PeerAnswer::answered() const {
    // The status alone is not enough, since the connection can break after the head but before the
    // body ends.
    return status > 0 && !tooLarge && !bodyTimedOut && failure == PinnedHttpsClient::Failure::None &&
           !isTransportError(networkError);
}

PeerErrorKind PeerAnswer::errorKind() const {
    switch (failure) {
    case PinnedHttpsClient::Failure::PinMismatch:
        return PeerErrorKind::Secure;
    case PinnedHttpsClient::Failure::ConnectTimeout:
    case PinnedHttpsClient::Failure::ResponseTimeout:
        return PeerErrorKind::TimedOut;
    case PinnedHttpsClient::Failure::None:
        break;
    }
    // Looked at before networkError: the timed-out reply was aborted, and Qt's
    // OperationCanceledError would end up as Other below.
    if (bodyTimedOut)
        return PeerErrorKind::TimedOut;
    if (tooLarge)
        return PeerErrorKind::Other;
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
        return PeerErrorKind::Refused;
    case QNetworkReply::TimeoutError:
        return PeerErrorKind::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return PeerErrorKind::Secure;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return PeerErrorKind::Unreachable;
    default:
        return PeerErrorKind::Other;
    }
}

} // namespace lumadrop
