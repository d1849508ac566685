#include "send/PeerCancelNotifier.h"

#include "core/UriEncoding.h"
#include "identity/TlsCertService.h"
#include "net/PinnedHttpsClient.h"
#include "send/PeerAnswerReader.h"
#include "send/SendLimits.h"

namespace lumadrop {

QUrl PeerCancelNotifier::url(const LocalDevice& device, const QString& path) {
    return QUrl(QStringLiteral("https://") + device.ip + QLatin1Char(':') + QString::number(device.port) + path,
                QUrl::StrictMode);
}

void PeerCancelNotifier::notify(const TlsCertService& identity, Clock& clock, const LocalDevice& device,
                                const QString& transferId) {
    if (!device.fingerprint || device.fingerprint->isEmpty() || transferId.isEmpty())
        return;
    // Owned by nobody: it must outlive the send that asked for it, and goes once the attempt ends.
    PinnedHttpsClient* client = identity.getTrustedClient(*device.fingerprint).release();
    client->setConnectTimeout(SendLimits::kCancelConnectTimeout);
    client->setResponseTimeout(SendLimits::kCancelResponseTimeout);
    const QString path =
        QStringLiteral("/transfer/cancel/") + QString::fromLatin1(UriEncoding::encodeComponent(transferId));
    QNetworkReply* reply = client->post(url(device, path), QByteArray(), kNoBodyType);
    ++_pending;
    PeerAnswerReader::read(reply, clock, SendLimits::kMaxAnswerBytes, SendLimits::kCancelResponseTimeout, client,
                           [client](const PeerAnswer&) {
                               --_pending;
                               client->close();
                               client->deleteLater();
                           });
}

} // namespace lumadrop
