#pragma once

#include "net/PinnedHttpsClient.h"
#include "send/PeerErrorKind.h"

#include <QByteArray>
#include <QNetworkReply>

namespace lumadrop {

// What came back for one request: the status and whole body of an answer, or why there is none.
struct PeerAnswer {
    int status = 0; // 0 when no answer head arrived
    QByteArray body;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkErrorText;
    PinnedHttpsClient::Failure failure = PinnedHttpsClient::Failure::None;
    bool tooLarge = false;     // the body passed the size cap and was dropped
    bool bodyTimedOut = false; // the body did not arrive in time after the head

    // A status and a complete body arrived (HTTP error statuses included).
    bool answered() const;
    PeerErrorKind errorKind() const;
};

} // namespace lumadrop
