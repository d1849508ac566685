/*
 * Posts an empty request to a receiver's cancel route, with a fresh pinned client for each notice.
 * When the answer or a failure comes back, the client is closed and deleted and _pending goes down
 * by one; drained is emitted when it reaches zero.
 */
#include "send/PeerCancelNotifier.h"

#include "core/Logging.h"
#include "core/UriEncoding.h"
#include "identity/TlsCertService.h"
#include "net/PinnedHttpsClient.h"
#include "send/PeerAnswerReader.h"
#include "send/SendLimits.h"

namespace lumadrop {

PeerCancelNotifier::PeerCancelNotifier(const TlsCertService& identity, Clock& clock, QObject* parent)
    : QObject(parent)
    , _identity(identity)
    , _clock(clock) {}

// Notices still running are aborted while this object is whole.
PeerCancelNotifier::~PeerCancelNotifier() { qDeleteAll(findChildren<PinnedHttpsClient*>(Qt::FindDirectChildrenOnly)); }

QUrl PeerCancelNotifier::url(const LocalDevice& device, const QString& path) {
    return QUrl(QStringLiteral("https://") + device.ip + QLatin1Char(':') + QString::number(device.port) + path,
                QUrl::StrictMode);
}

void PeerCancelNotifier::notify(const LocalDevice& device, const QString& transferId) {
    // Without a fingerprint there is no certificate to pin the client to, so no notice goes out
    // and _pending stays as it was.
    if (!device.fingerprint || device.fingerprint->isEmpty() || transferId.isEmpty())
        return;
    PinnedHttpsClient* client = _identity.getTrustedClient(*device.fingerprint).release();
    // As a direct child the client is found by the destructor, which deletes those still running.
    client->setParent(this);
    client->setConnectTimeout(SendLimits::kCancelConnectTimeout);
    client->setResponseTimeout(SendLimits::kCancelResponseTimeout);
    const QString path =
        QStringLiteral("/transfer/cancel/") + QString::fromLatin1(UriEncoding::encodeComponent(transferId));
    QNetworkReply* reply = client->post(url(device, path), QByteArray(), kNoBodyType);
    // The reader delivers from the event loop at the earliest, so the count is raised before the
    // callback can lower it.
    ++_pending;
    // The client is also the context: once it is deleted the callback no longer runs, so its
    // captured pointers are not used after the notifier is gone.
    PeerAnswerReader::read(reply, _clock, SendLimits::kMaxAnswerBytes, SendLimits::kCancelResponseTimeout, client,
                           [this, client, transferId](const PeerAnswer& answer) {
                               // Ignored by design: the receiver forgets the transfer on its own.
                               if (!answer.answered())
                                   qCWarning(lcSend) << "cancel notice for" << transferId << "not delivered";
                               client->close();
                               client->deleteLater();
                               if (--_pending == 0)
                                   Q_EMIT drained();
                           });
}

} // namespace lumadrop
