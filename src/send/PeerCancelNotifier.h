#pragma once

#include "identity/LocalDevice.h"

#include <QString>
#include <QUrl>

namespace lumadrop {

class Clock;
class TlsCertService;

// Tells a receiver that a transfer is off, over a client of its own so that it also works after the
// sender's own client was closed. Not awaited: every error is ignored.
class PeerCancelNotifier {
public:
    // A cancel has no body; it still says what it carries.
    static inline const QByteArray kNoBodyType = QByteArrayLiteral("application/octet-stream");

    static void notify(const TlsCertService& identity, Clock& clock, const LocalDevice& device,
                       const QString& transferId);

    static QUrl url(const LocalDevice& device, const QString& path);

    // Notices still on their way; a process about to exit waits for them so that receivers are told.
    static int pending() { return _pending; }

private:
    static inline int _pending = 0;
};

} // namespace lumadrop
