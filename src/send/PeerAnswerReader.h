#pragma once

#include "send/PeerAnswer.h"

#include <chrono>
#include <functional>

class QNetworkReply;
class QObject;

namespace lumadrop {

class Clock;

// Collects a peer's answer with a cap on its size: a longer (or endless) body aborts the reply.
class PeerAnswerReader {
public:
    // done runs once, from the event loop and only while context lives; the reply is deleted later.
    // bodyTimeout (zero: none) bounds the time from the answer head to the end of its body.
    static void read(QNetworkReply* reply, Clock& clock, qint64 maxBodyBytes, std::chrono::milliseconds bodyTimeout,
                     QObject* context, std::function<void(const PeerAnswer&)> done);
};

} // namespace lumadrop
