#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "protocol/LocalTransferReplayGuard.h"
#include "protocol/LocalTransferSession.h"
#include "protocol/ProtocolPorts.h"
#include "receive/ReceiveProgress.h"
#include "receive/RequestRateLimiter.h"
#include "receive/ServerLimits.h"
#include "receive/ServerStartFailure.h"
#include "receive/TransferCancelledEvent.h"
#include "receive/TransferCompleteEvent.h"
#include "receive/TransferFailedEvent.h"
#include "receive/TransferSessionRegistry.h"
#include "receive/WinIncomingTransferRequest.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumadrop {

class FileReceiveUpload;
class HttpServerConnection;
class ReceiveSaveDirectory;
class StorageCapacityService;
class TlsCertService;
class TransferTcpServer;

// The receiving end of the transfer protocol: an HTTPS server that admits signed transfer
// requests, answers decision polls and cancels, and stores accepted files.
class WinLocalServerService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
        quint16 port = ProtocolPorts::kTransferPort; // 0: any free port (tests)
        // Lowered by tests that flood the server, so that a short flood reaches them.
        LocalTransferReplayGuard::Limits replayGuard = LocalTransferReplayGuard::kDefaultLimits;
        RequestRateLimiter::Limits requestRate{ServerLimits::kRequestBurstPerAddress,
                                               ServerLimits::kRequestRefillInterval,
                                               ServerLimits::kMaxRateLimitedAddresses};
    };
    using SessionPtr = std::shared_ptr<LocalTransferSession>;

    WinLocalServerService(Clock& clock, TlsCertService& identity, const ReceiveSaveDirectory& saveDirectory,
                          const StorageCapacityService& capacity, Options options, QObject* parent = nullptr);
    ~WinLocalServerService() override;

    void start(std::function<void()> done = {});
    void stop(std::function<void()> done = {});
    void recoverAvailability(std::function<void()> done = {});

    bool isRunning() const { return _running; }
    bool isWanted() const { return _wanted; }
    // Why the last start failed; none while running and after a stop.
    const std::optional<ServerStartFailure>& startFailure() const { return _startFailure; }
    quint16 serverPort() const;

    bool registerAcceptedTransfer(const IncomingRequestPtr& request);
    void cancelActiveTransfer(const QString& transferId);

    // Delivers every undecided pending request at once, then each newly admitted one, while
    // context lives.
    QMetaObject::Connection subscribeTransferRequests(QObject* context,
                                                      std::function<void(const IncomingRequestPtr&)> listener);

    int pendingRequestCount() const { return _registry.pendingCount(); }
    int sessionCount() const { return _registry.sessionCount(); }
    IncomingRequestPtr pendingRequest(const QString& transferId) const { return _registry.pendingRequest(transferId); }
    SessionPtr session(const QString& transferId) const { return _registry.session(transferId); }
    int connectionCount() const { return int(_connections.size()); }
    const LocalTransferReplayGuard& replayGuard() const { return _replayGuard; }
    int replayGuardSize() const { return int(_replayGuard.size()); }
    const RequestRateLimiter& requestRate() const { return _requestRate; }

    // What the upload pipeline works with.
    TransferSessionRegistry& registry() { return _registry; }
    Clock& clock() const { return _clock; }
    const ReceiveSaveDirectory& saveDirectory() const { return _saveDirectory; }
    const StorageCapacityService& capacity() const { return _capacity; }

Q_SIGNALS:
    // The server began or ceased to listen (a start, a stop, a recovery).
    void runningChanged(bool running);
    // A start or recovery failed; startFailure() says why.
    void startFailed();
    void transferRequest(const lumadrop::IncomingRequestPtr& request);
    void receiveProgress(const lumadrop::ReceiveProgress& progress);
    void transferComplete(const lumadrop::TransferCompleteEvent& event);
    void transferCancelled(const lumadrop::TransferCancelledEvent& event);
    // A file of an accepted transfer could not be stored (full or unwritable save folder).
    void transferFailed(const lumadrop::TransferFailedEvent& event);
    void remoteCancel(const QString& transferId);
    // The sender asked for the decision on a request it had been given the identifier of.
    void decisionPolled(const QString& transferId);

private:
    void _startOperation();
    void _fail(ServerStartFailure failure);
    void _onAccepted(qintptr descriptor);
    void _onRequest(HttpServerConnection* connection);
    void _handleTransferRequest(HttpServerConnection* connection);
    void _admit(HttpServerConnection* connection, const QByteArray& body, const QString& address);
    void _handleResult(HttpServerConnection* connection, const QString& transferId);
    void _handleCancel(HttpServerConnection* connection, const QString& transferId);
    void _handleFileReceive(HttpServerConnection* connection, const QByteArray& transferId,
                            const QByteArray& encodedName);
    void _handleManifestPage(HttpServerConnection* connection, const QString& transferId, const QByteArray& pageNumber);
    void _addManifestPage(HttpServerConnection* connection, const SessionPtr& open, int page, const QByteArray& body);
    void _cleanupStaleReceiveParts();

    Clock& _clock;
    TlsCertService& _identity;
    const ReceiveSaveDirectory& _saveDirectory;
    const StorageCapacityService& _capacity;
    Options _options;

    TransferTcpServer* _server = nullptr;
    QSslConfiguration _tlsConfiguration;
    bool _running = false;
    bool _wanted = false;
    std::optional<ServerStartFailure> _startFailure;
    TransferSessionRegistry _registry;
    LocalTransferReplayGuard _replayGuard;
    RequestRateLimiter _requestRate;
    std::vector<HttpServerConnection*> _connections;
    QHash<QString, int> _connectionsPerAddress;
};

} // namespace lumadrop
