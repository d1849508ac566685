#pragma once

#include "identity/LocalDevice.h"
#include "net/PinnedHttpsClient.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace lumadrop {

class Clock;
class PeerCancelNotifier;
class TlsCertService;

// The pinned client a send service uses for one device, with the transfer it concerns. Both send
// services open, drop and cancel through it, so they stop talking to a receiver the same way.
class PeerConnection {
public:
    PeerConnection(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels);
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // Drops what was open and remembers the device and transfer; a client is made only for a device
    // with a fingerprint.
    void open(const LocalDevice& device, const std::optional<QString>& transferId,
              std::chrono::milliseconds connectTimeout);
    void setTransferId(const std::optional<QString>& transferId) { _transferId = transferId; }

    // Null once dropped or when the device had no fingerprint.
    PinnedHttpsClient* client() const { return _client.get(); }
    const std::optional<LocalDevice>& device() const { return _device; }
    const std::optional<QString>& transferId() const { return _transferId; }
    // "https://" + ip + ":" + port + path.
    QUrl url(const QString& path) const;

    // Aborts whatever runs and lets the client go; never waits. Device and transfer stay known.
    void drop();
    // Tells the receiver, in the background, that the transfer is off (when a transfer is known), then
    // drops.
    void cancel();
    // Drops and forgets the device and transfer.
    void reset();

private:
    const TlsCertService& _identity;
    PeerCancelNotifier& _cancels;
    std::unique_ptr<PinnedHttpsClient> _client;
    std::optional<LocalDevice> _device;
    std::optional<QString> _transferId;
};

} // namespace lumadrop
