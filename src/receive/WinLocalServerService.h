#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "protocol/LocalTransferReplayGuard.h"
#include "protocol/LocalTransferSession.h"
#include "protocol/ProtocolPorts.h"
#include "receive/ReceiveProgress.h"
#include "receive/ServerLimits.h"
#include "receive/TransferCancelledEvent.h"
#include "receive/TransferCompleteEvent.h"
#include "receive/WinIncomingTransferRequest.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>

#include <functional>
#include <map>
#include <memory>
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
    quint16 serverPort() const;

    bool registerAcceptedTransfer(const IncomingRequestPtr& request);
    void cancelActiveTransfer(const QString& transferId);

    // Delivers every undecided pending request at once, then each newly admitted one, while
    // context lives.
    QMetaObject::Connection subscribeTransferRequests(QObject* context,
                                                      std::function<void(const IncomingRequestPtr&)> listener);

    int pendingRequestCount() const { return int(_pendingOrder.size()); }
    int sessionCount() const { return int(_sessions.size()); }
    IncomingRequestPtr pendingRequest(const QString& transferId) const;
    SessionPtr session(const QString& transferId) const;
    int connectionCount() const { return int(_connections.size()); }

    static QString sanitizeSenderName(const QString& name);

Q_SIGNALS:
    void transferRequest(const lumadrop::IncomingRequestPtr& request);
    void receiveProgress(const lumadrop::ReceiveProgress& progress);
    void transferComplete(const lumadrop::TransferCompleteEvent& event);
    void transferCancelled(const lumadrop::TransferCancelledEvent& event);
    void remoteCancel(const QString& transferId);

private:
    friend class FileReceiveUpload;

    void _startOperation();
    void _onAccepted(qintptr descriptor);
    void _onRequest(HttpServerConnection* connection);
    void _handleTransferRequest(HttpServerConnection* connection);
    void _admit(HttpServerConnection* connection, const QByteArray& body);
    void _handleResult(HttpServerConnection* connection, const QString& transferId);
    void _handleCancel(HttpServerConnection* connection, const QString& transferId);
    void _handleFileReceive(HttpServerConnection* connection, const QByteArray& transferId,
                            const QByteArray& encodedName);
    void _pruneExpiredState();
    void _rollbackTransfer(const QString& transferId, const SessionPtr& session);
    void _cleanupStaleReceiveParts();
    void _removePending(const QString& transferId);
    QString _reserveUniquePath(const QString& folder, const QString& name);
    void _releasePath(const QString& path) { _reservedPaths.remove(path); }

    Clock& _clock;
    TlsCertService& _identity;
    const ReceiveSaveDirectory& _saveDirectory;
    const StorageCapacityService& _capacity;
    Options _options;

    TransferTcpServer* _server = nullptr;
    QSslConfiguration _tlsConfiguration;
    bool _running = false;
    bool _wanted = false;
    std::map<QString, IncomingRequestPtr> _pendingRequests;
    std::vector<QString> _pendingOrder; // insertion order of _pendingRequests
    std::map<QString, SessionPtr> _sessions;
    QSet<QString> _reservedPaths;
    LocalTransferReplayGuard _replayGuard;
    std::vector<HttpServerConnection*> _connections;
    QHash<QString, int> _connectionsPerAddress;
};

} // namespace lumadrop
