#include "send/PeerConnection.h"

#include "identity/TlsCertService.h"
#include "send/PeerCancelNotifier.h"

namespace lumadrop {

// The clock is part of every send service's set of collaborators; nothing here is timed yet.
PeerConnection::PeerConnection(const TlsCertService& identity, Clock& /*clock*/, PeerCancelNotifier& cancels)
    : _identity(identity)
    , _cancels(cancels) {}

PeerConnection::~PeerConnection() { drop(); }

void PeerConnection::open(const LocalDevice& device, const std::optional<QString>& transferId,
                          std::chrono::milliseconds connectTimeout) {
    drop();
    _device = device;
    _transferId = transferId;
    if (!device.fingerprint || device.fingerprint->isEmpty())
        return;
    _client = _identity.getTrustedClient(*device.fingerprint);
    _client->setConnectTimeout(connectTimeout);
}

QUrl PeerConnection::url(const QString& path) const {
    return _device ? PeerCancelNotifier::url(*_device, path) : QUrl();
}

void PeerConnection::drop() {
    if (!_client)
        return;
    _client->close();
    // Its replies may still be delivering their last signals.
    _client.release()->deleteLater();
}

void PeerConnection::cancel() {
    if (_device && _transferId)
        _cancels.notify(*_device, *_transferId);
    drop();
}

void PeerConnection::reset() {
    drop();
    _device.reset();
    _transferId.reset();
}

} // namespace lumadrop
