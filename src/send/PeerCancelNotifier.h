#pragma once

#include "identity/LocalDevice.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace lumadrop {

class Clock;
class TlsCertService;

// Tells receivers that a transfer is off, each notice over a client of its own so that it also works
// after the sender's own client was closed. Not awaited: every error is ignored. One per process, owned
// by the composition root: it outlives every send that asks for a notice, and a process about to exit
// can wait for what is still on its way. Notices still running when it goes are aborted.
class PeerCancelNotifier : public QObject {
    Q_OBJECT
public:
    // A cancel has no body; it still says what it carries.
    static inline const QByteArray kNoBodyType = QByteArrayLiteral("application/octet-stream");

    PeerCancelNotifier(const TlsCertService& identity, Clock& clock, QObject* parent = nullptr);
    ~PeerCancelNotifier() override;

    void notify(const LocalDevice& device, const QString& transferId);

    static QUrl url(const LocalDevice& device, const QString& path);

    // Notices still on their way.
    int pending() const { return _pending; }

Q_SIGNALS:
    // pending() reached 0.
    void drained();

private:
    const TlsCertService& _identity;
    Clock& _clock;
    int _pending = 0;
};

} // namespace lumadrop
