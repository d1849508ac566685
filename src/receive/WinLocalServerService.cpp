#include "receive/WinLocalServerService.h"

#include "identity/TlsCertService.h"
#include "platform/FileSystemOps.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/LocalTransferPolicy.h"
#include "protocol/RequestBodyReader.h"
#include "receive/FileReceiveUpload.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/http/HttpServerConnection.h"
#include "receive/http/TransferTcpServer.h"

#include <QDir>
#include <QSslSocket>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace lumadrop {

namespace {

QByteArray errorJson(const char* code) { return QByteArray(R"({"error":")") + code + R"("})"; }

QByteArray errorJson(const QString& code) {
    Json json = Json::object();
    json["error"] = code.toStdString();
    return QByteArray::fromStdString(json.dump());
}

bool isStringNullOrAbsent(const Json& object, const char* member) {
    const auto it = object.find(member);
    return it == object.end() || it->is_null() || it->is_string();
}

} // namespace

WinLocalServerService::WinLocalServerService(Clock& clock, TlsCertService& identity,
                                             const ReceiveSaveDirectory& saveDirectory,
                                             const StorageCapacityService& capacity, Options options, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _identity(identity)
    , _saveDirectory(saveDirectory)
    , _capacity(capacity)
    , _options(options)
    , _replayGuard(clock) {}

WinLocalServerService::~WinLocalServerService() {
    for (HttpServerConnection* connection : std::vector(_connections)) {
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
}

quint16 WinLocalServerService::serverPort() const { return _server ? _server->serverPort() : 0; }

void WinLocalServerService::start(std::function<void()> done) {
    _wanted = true;
    if (!_running)
        _startOperation();
    if (done)
        done();
}

void WinLocalServerService::_startOperation() {
    _cleanupStaleReceiveParts();
    const Result<QSslConfiguration> context = _identity.getServerContext();
    if (!context.ok())
        return; // stays stopped; a later recovery tries again
    auto* server = new TransferTcpServer(this);
    if (!server->listen(_options.bindAddress, _options.port)) {
        delete server;
        return;
    }
    _tlsConfiguration = context.value();
    connect(server, &TransferTcpServer::accepted, this, &WinLocalServerService::_onAccepted);
    _server = server;
    _running = true;
}

void WinLocalServerService::stop(std::function<void()> done) {
    _wanted = false;
    _running = false;
    if (_server) {
        _server->close();
        _server->deleteLater();
        _server = nullptr;
    }
    for (HttpServerConnection* connection : std::vector(_connections))
        connection->abort();
    for (const auto& [transferId, session] : std::map(_sessions))
        _rollbackTransfer(transferId, session);
    _pendingRequests.clear();
    _pendingOrder.clear();
    _reservedPaths.clear();
    _replayGuard.clear();
    if (done)
        done();
}

void WinLocalServerService::recoverAvailability(std::function<void()> done) {
    if (_wanted && !_running)
        _startOperation();
    if (done)
        done();
}

void WinLocalServerService::_onAccepted(qintptr descriptor) {
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (int(_connections.size()) >= ServerLimits::kMaxConnections ||
        _connectionsPerAddress.value(address) >= ServerLimits::kMaxConnectionsPerAddress) {
        socket->abort();
        delete socket;
        return;
    }
    socket->setSslConfiguration(_tlsConfiguration);
    auto* connection = new HttpServerConnection(socket, _clock, this);
    _connections.push_back(connection);
    _connectionsPerAddress[address] += 1;
    connect(connection, &HttpServerConnection::requestReady, this, &WinLocalServerService::_onRequest);
    connect(connection, &HttpServerConnection::closed, this, [this, address](HttpServerConnection* closed) {
        std::erase(_connections, closed);
        if (--_connectionsPerAddress[address] <= 0)
            _connectionsPerAddress.remove(address);
        closed->deleteLater();
    });
    connection->start();
}

void WinLocalServerService::_onRequest(HttpServerConnection* connection) {
    const HttpRequestHead& head = connection->head();
    QByteArray path = head.target;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    const QList<QByteArray> segments = path.split('/');
    const bool post = head.method == "POST";
    const bool get = head.method == "GET";
    if (segments.size() >= 3 && segments[0].isEmpty() && segments[1] == "transfer") {
        const QByteArray& route = segments[2];
        if (post && route == "request" && segments.size() == 3)
            return _handleTransferRequest(connection);
        if (get && route == "result" && segments.size() == 4)
            return _handleResult(connection, QString::fromLatin1(segments[3]));
        if (post && route == "cancel" && segments.size() == 4)
            return _handleCancel(connection, QString::fromLatin1(segments[3]));
        if (post && route == "send" && segments.size() == 5)
            return _handleFileReceive(connection, segments[3], segments[4]);
    }
    connection->respondText(404, "Route not found");
}

void WinLocalServerService::_handleTransferRequest(HttpServerConnection* connection) {
    _pruneExpiredState();
    if (pendingRequestCount() >= ServerLimits::kMaxPendingRequests) {
        connection->respondJson(429, errorJson("too_many_pending_transfers"));
        return;
    }
    auto reader = std::make_shared<RequestBodyReader>(connection->head().contentLength);
    if (reader->refused()) {
        connection->respondJson(413, errorJson("request_body_too_large"));
        return;
    }
    QPointer<HttpServerConnection> guard(connection);
    connection->receiveBody({
        [reader, guard](QByteArrayView chunk) {
            if (reader->append(chunk.data(), chunk.size()))
                return true;
            if (guard)
                guard->respondJson(413, errorJson("request_body_too_large"));
            return false;
        },
        [this, reader, guard] {
            if (!guard)
                return;
            const Result<QByteArray> body = reader->finish();
            if (!body.ok()) {
                if (body.error().code == RequestBodyReader::kTooLarge)
                    guard->respondJson(413, errorJson("request_body_too_large"));
                else
                    guard->respondJson(400, errorJson("invalid_request_json"));
                return;
            }
            _admit(guard, body.value());
        },
    });
}

void WinLocalServerService::_admit(HttpServerConnection* connection, const QByteArray& body) {
    const Result<Json> parsed = JsonParser::parse(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed.ok()) {
        connection->respondJson(400, errorJson("invalid_request_json"));
        return;
    }
    const Json& document = parsed.value();
    if (!document.is_object()) {
        connection->respondJson(400, errorJson("invalid_request_shape"));
        return;
    }
    Json request = document;
    std::optional<Json> proof;
    if (const auto it = request.find("auth"); it != request.end()) {
        if (it->is_object())
            proof = *it;
        request.erase(it);
    }

    const QString ownFingerprint = _identity.fingerprint();
    if (ownFingerprint.isEmpty()) {
        connection->respondJson(503, errorJson("receiver_identity_unavailable"));
        return;
    }
    const LocalTransferAuthResult auth =
        LocalTransferAuth::verifyProof(proof ? &*proof : nullptr, ownFingerprint, _replayGuard, request, _clock);
    if (!auth.ok) {
        connection->respondJson(401, errorJson(auth.error.value_or(QStringLiteral("sender_auth_failed"))));
        return;
    }
    // From here on the nonce is spent.

    const QString transferId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();

    if (!isStringNullOrAbsent(request, "senderName")) {
        connection->respondJson(400, errorJson("invalid_request_shape"));
        return;
    }
    const auto nameIt = request.find("senderName");
    const QString senderName = sanitizeSenderName(nameIt != request.end() && nameIt->is_string()
                                                      ? QString::fromStdString(nameIt->get<std::string>())
                                                      : QStringLiteral("Unknown"));

    int senderColor = 0;
    if (const auto colorIt = request.find("senderColor"); colorIt != request.end() && !colorIt->is_null()) {
        if (!colorIt->is_number_integer()) {
            connection->respondJson(400, errorJson("invalid_request_shape"));
            return;
        }
        if (colorIt->is_number_unsigned())
            senderColor = colorIt->get<std::uint64_t>() > 3 ? 3 : int(colorIt->get<std::uint64_t>());
        else
            senderColor = int(std::clamp<std::int64_t>(colorIt->get<std::int64_t>(), 0, 3));
    }

    const auto filesIt = request.find("files");
    const LocalTransferManifestResult manifest =
        LocalTransferPolicy::validateManifest(filesIt != request.end() ? *filesIt : Json());
    if (!manifest.ok()) {
        connection->respondJson(400, errorJson(*manifest.error));
        return;
    }

    if (!isStringNullOrAbsent(request, "transferKind") || !isStringNullOrAbsent(request, "folderName")) {
        connection->respondJson(400, errorJson("invalid_request_shape"));
        return;
    }

    auto incoming = std::make_shared<WinIncomingTransferRequest>();
    incoming->transferId = transferId;
    incoming->senderName = senderName;
    incoming->senderColor = senderColor;
    for (const LocalTransferManifestFile& file : manifest.files)
        incoming->files.append(file.toFileInfo());
    incoming->senderAddress = connection->peerAddress();
    incoming->senderFingerprint = auth.senderFingerprint.value_or(QString());
    if (const auto kindIt = request.find("transferKind"); kindIt != request.end() && kindIt->is_string())
        incoming->transferKind = QString::fromStdString(kindIt->get<std::string>());
    incoming->receivedAtMs = _clock.utcNowMs();

    _pendingRequests[transferId] = incoming;
    _pendingOrder.push_back(transferId);
    Q_EMIT transferRequest(incoming);

    Json answer = Json::object();
    answer["pending"] = true;
    answer["transferId"] = transferId.toStdString();
    connection->respondJson(200, QByteArray::fromStdString(answer.dump()));
}

QString WinLocalServerService::sanitizeSenderName(const QString& name) {
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() > 0x1F && c.unicode() != 0x7F)
            cleaned.append(c);
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return QStringLiteral("Unknown");
    if (cleaned.size() > ServerLimits::kMaxSenderNameUnits) {
        // Never keep half of a surrogate pair.
        const qsizetype keep = cleaned.at(ServerLimits::kMaxSenderNameUnits - 1).isHighSurrogate()
                                   ? ServerLimits::kMaxSenderNameUnits - 1
                                   : ServerLimits::kMaxSenderNameUnits;
        cleaned.truncate(keep);
    }
    return cleaned;
}

void WinLocalServerService::_handleResult(HttpServerConnection* connection, const QString& transferId) {
    _pruneExpiredState();
    const IncomingRequestPtr request = pendingRequest(transferId);
    if (!request) {
        connection->respondJson(404, errorJson("Unknown or expired transfer"));
        return;
    }
    if (connection->peerAddress() != request->senderAddress) {
        connection->respondJson(403, errorJson("transfer_sender_mismatch"));
        return;
    }
    switch (request->decision()) {
    case WinIncomingTransferRequest::Decision::Undecided:
        connection->respondJson(200, R"({"status":"pending"})");
        return;
    case WinIncomingTransferRequest::Decision::Accepted:
        _removePending(transferId);
        connection->respondJson(200, R"({"status":"accepted"})");
        return;
    case WinIncomingTransferRequest::Decision::Declined:
        _removePending(transferId);
        connection->respondJson(200, R"({"status":"declined"})");
        return;
    }
}

void WinLocalServerService::_handleCancel(HttpServerConnection* connection, const QString& transferId) {
    const QString peer = connection->peerAddress();
    if (const IncomingRequestPtr request = pendingRequest(transferId)) {
        if (peer != request->senderAddress) {
            connection->respondJson(403, errorJson("transfer_sender_mismatch"));
            return;
        }
        if (request->decision() == WinIncomingTransferRequest::Decision::Undecided) {
            request->decline();
            Q_EMIT remoteCancel(transferId);
            _removePending(transferId);
        }
    }
    if (const SessionPtr open = session(transferId)) {
        if (peer != open->senderAddress) {
            connection->respondJson(403, errorJson("transfer_sender_mismatch"));
            return;
        }
        open->cancelled = true;
        Q_EMIT transferCancelled(TransferCancelledEvent{transferId, QStringLiteral("sender_cancel")});
        _rollbackTransfer(transferId, open);
    }
    connection->respondJson(200, R"({"cancelled":true})");
}

bool WinLocalServerService::registerAcceptedTransfer(const IncomingRequestPtr& request) {
    _pruneExpiredState();
    if (!request || request->decision() != WinIncomingTransferRequest::Decision::Accepted)
        return false;
    if (_sessions.count(request->transferId))
        return true;
    if (sessionCount() >= ServerLimits::kMaxSessions) {
        request->declineForCapacity();
        return false;
    }
    auto created = std::make_shared<LocalTransferSession>();
    created->transferId = request->transferId;
    created->senderName = request->senderName;
    created->senderColor = request->senderColor;
    created->files = request->files;
    created->senderAddress = request->senderAddress;
    created->lastActivityMs = _clock.utcNowMs();
    _sessions[request->transferId] = created;
    return true;
}

void WinLocalServerService::cancelActiveTransfer(const QString& transferId) {
    if (const SessionPtr open = session(transferId)) {
        open->cancelled = true;
        _rollbackTransfer(transferId, open);
    }
}

QMetaObject::Connection
WinLocalServerService::subscribeTransferRequests(QObject* context,
                                                 std::function<void(const IncomingRequestPtr&)> listener) {
    for (const QString& transferId : std::vector(_pendingOrder)) {
        const IncomingRequestPtr request = pendingRequest(transferId);
        if (request && request->decision() == WinIncomingTransferRequest::Decision::Undecided)
            listener(request);
    }
    return connect(this, &WinLocalServerService::transferRequest, context, std::move(listener));
}

IncomingRequestPtr WinLocalServerService::pendingRequest(const QString& transferId) const {
    const auto it = _pendingRequests.find(transferId);
    return it == _pendingRequests.end() ? nullptr : it->second;
}

WinLocalServerService::SessionPtr WinLocalServerService::session(const QString& transferId) const {
    const auto it = _sessions.find(transferId);
    return it == _sessions.end() ? nullptr : it->second;
}

void WinLocalServerService::_removePending(const QString& transferId) {
    _pendingRequests.erase(transferId);
    std::erase(_pendingOrder, transferId);
}

void WinLocalServerService::_pruneExpiredState() {
    const qint64 now = _clock.utcNowMs();
    for (const QString& transferId : std::vector(_pendingOrder)) {
        const IncomingRequestPtr request = pendingRequest(transferId);
        if (request && now - request->receivedAtMs > ServerLimits::kPendingRequestLifetime.count())
            _removePending(transferId);
    }
    for (const auto& [transferId, open] : std::map(_sessions)) {
        if (now - open->lastActivityMs > ServerLimits::kSessionIdleLifetime.count())
            _rollbackTransfer(transferId, open);
    }
}

void WinLocalServerService::_rollbackTransfer(const QString& transferId, const SessionPtr& rolledBack) {
    rolledBack->cancelled = true;
    for (const QString& path : QStringList(rolledBack->savedPaths))
        FileSystemOps::removeEntry(path);
    rolledBack->savedPaths.clear();
    rolledBack->completedNames.clear();
    const auto it = _sessions.find(transferId);
    if (it != _sessions.end() && it->second == rolledBack)
        _sessions.erase(it);
}

void WinLocalServerService::_cleanupStaleReceiveParts() {
    const std::optional<QString> folder = _saveDirectory.current();
    if (!folder)
        return;
    const QDir dir(*folder);
    if (!dir.exists())
        return;
    const QStringList names =
        dir.entryList({QStringLiteral(".lumadrop-*.part")},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::CaseSensitive);
    for (const QString& name : names)
        FileSystemOps::removeEntry(dir.filePath(name));
}

QString WinLocalServerService::_reserveUniquePath(const QString& folder, const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QDir dir(folder);
    for (quint64 i = 0;; ++i) {
        const QString candidate = i == 0 ? name : stem + QStringLiteral(" (") + QString::number(i) + u')' + extension;
        const QString path = dir.filePath(candidate);
        if (_reservedPaths.contains(path) || FileSystemOps::entryExists(path))
            continue;
        _reservedPaths.insert(path);
        return path;
    }
}

void WinLocalServerService::_handleFileReceive(HttpServerConnection* connection, const QByteArray& transferId,
                                               const QByteArray& encodedName) {
    FileReceiveUpload::start(*this, connection, QString::fromLatin1(transferId), encodedName);
}

} // namespace lumadrop
