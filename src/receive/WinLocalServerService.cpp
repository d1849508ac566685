/*
 * Runs the receiving server: it listens, limits connections, routes requests and takes a transfer
 * from its announcement to the first file. A request passes _handleTransferRequest and _admit and
 * waits in the registry while the sender polls _handleResult. Accepting it leads to
 * registerAcceptedTransfer, which opens a session; a tree is then prepared at once or after
 * _handleManifestPage has taken its last page. File bodies go to the upload classes. The registry
 * holds both the pending requests and the open sessions, so handlers look them up anew by transfer
 * id.
 */
#include "receive/WinLocalServerService.h"

#include "core/Logging.h"
#include "core/Timer.h"
#include "identity/TlsCertService.h"
#include "platform/FolderHandle.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/LocalTransferPolicy.h"
#include "protocol/RequestBodyReader.h"
#include "receive/BatchReceiveUpload.h"
#include "receive/FileReceiveUpload.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/TransferJournal.h"
#include "receive/TransferRequestDecoder.h"
#include "receive/TreeArrival.h"
#include "receive/http/HttpServerConnection.h"
#include "receive/http/RequestRoute.h"
#include "receive/http/TransferTcpServer.h"

#include <QDir>
#include <QSslSocket>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <utility>

namespace lumadrop {

namespace {

// Puts the code into the JSON as it is, so it suits fixed texts without quotes or backslashes.
// Codes known only at run time go through the QString overload, where the JSON library escapes
// them.
QByteArray errorJson(const char* code) { return QByteArray(R"({"error":")") + code + R"("})"; }

QByteArray errorJson(const QString& code) {
    Json json = Json::object();
    json["error"] = code.toStdString();
    return QByteArray::fromStdString(json.dump());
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
    , _registry(clock)
    , _replayGuard(clock, options.replayGuard)
    , _requestRate(clock, options.requestRate) {}

WinLocalServerService::~WinLocalServerService() {
    // Connections hold admission slots in the registry: they go before the members do, including those
    // already closed and only waiting for deleteLater.
    for (HttpServerConnection* connection : findChildren<HttpServerConnection*>()) {
        // Disconnected first, so that a closed signal sent during deletion cannot run the handler
        // that edits _connections.
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
}

quint16 WinLocalServerService::serverPort() const { return _server ? _server->serverPort() : 0; }

// _wanted records the wish even when starting fails, and recoverAvailability relies on it to try
// again. done is called either way and does not mean that the server runs; runningChanged and
// startFailed tell that.
void WinLocalServerService::start(std::function<void()> done) {
    _wanted = true;
    if (!_running)
        _startOperation();
    if (done)
        done();
}

void WinLocalServerService::_startOperation() {
    // Comes before listening: no new transfer can have a journal yet, so none in progress is taken
    // for one left behind.
    _cleanupStaleReceiveParts();
    const Result<QSslConfiguration> context = _identity.getServerContext();
    // Stays stopped either way; a later recovery tries again.
    if (!context.ok()) {
        qCWarning(lcReceive) << "not started: no TLS identity";
        _fail({ServerStartFailure::Kind::NoIdentity, _options.port, {}});
        return;
    }
    auto* server = new TransferTcpServer(this);
    if (!server->listen(_options.bindAddress, _options.port)) {
        qCWarning(lcReceive) << "not started: port" << _options.port << "-" << server->errorString();
        const ServerStartFailure::Kind kind = server->serverError() == QAbstractSocket::AddressInUseError
                                                  ? ServerStartFailure::Kind::PortInUse
                                                  : ServerStartFailure::Kind::ListenError;
        // The error text is read from the server object, so the object is deleted after this call.
        _fail({kind, _options.port, server->errorString()});
        delete server;
        return;
    }
    // Kept for _onAccepted, which gives it to each new socket.
    _tlsConfiguration = context.value();
    connect(server, &TransferTcpServer::accepted, this, &WinLocalServerService::_onAccepted);
    _server = server;
    _running = true;
    _startFailure.reset();
    Q_EMIT runningChanged(true);
}

void WinLocalServerService::_fail(ServerStartFailure failure) {
    // Stored before the signal, so that a slot can already read the reason.
    _startFailure = std::move(failure);
    Q_EMIT startFailed();
}

// Clearing _wanted keeps recoverAvailability from starting the server again. The signal waits
// until connections, sessions and limits are cleared, so listeners see the final state, and it is
// sent only if the server was running.
void WinLocalServerService::stop(std::function<void()> done) {
    _wanted = false;
    const bool wasRunning = std::exchange(_running, false);
    _startFailure.reset();
    if (_server) {
        _server->close();
        _server->deleteLater();
        _server = nullptr;
    }
    // Goes through a copy, because abort can lead to the closed handler, which erases from
    // _connections.
    for (HttpServerConnection* connection : std::vector(_connections))
        connection->abort();
    _registry.clear();
    _replayGuard.clear();
    _requestRate.clear();
    if (wasRunning)
        Q_EMIT runningChanged(false);
    if (done)
        done();
}

// Starts again after a failed start, but not after stop() and not while the server runs.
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
    // Both limits are checked before a connection object exists or TLS starts, so an excess
    // connection costs little. value() gives 0 for an unknown address without adding an entry, as
    // operator[] would.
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
    // The address is captured as text because a closed socket no longer knows its peer. Entries
    // that reach 0 are removed, or the table would grow with every address ever seen. Deletion is
    // deferred because the connection is still sending this signal.
    connect(connection, &HttpServerConnection::closed, this, [this, address](HttpServerConnection* closed) {
        std::erase(_connections, closed);
        if (--_connectionsPerAddress[address] <= 0)
            _connectionsPerAddress.remove(address);
        closed->deleteLater();
    });
    connection->start();
}

void WinLocalServerService::_onRequest(HttpServerConnection* connection) {
    // Decides by method and target alone; whether the transfer exists and belongs to the sender is
    // left to the handlers.
    const RequestRoute route = RequestRoute::of(connection->head().method, connection->head().target);
    switch (route.kind) {
    case RequestRoute::Kind::transferRequest:
        return _handleTransferRequest(connection);
    case RequestRoute::Kind::result:
        return _handleResult(connection, QString::fromLatin1(route.transferId));
    case RequestRoute::Kind::cancel:
        return _handleCancel(connection, QString::fromLatin1(route.transferId));
    case RequestRoute::Kind::fileReceive:
        return _handleFileReceive(connection, route.transferId, route.encodedName);
    case RequestRoute::Kind::batchReceive:
        return BatchReceiveUpload::start(*this, connection, QString::fromLatin1(route.transferId), route.encodedName);
    case RequestRoute::Kind::manifestPage:
        return _handleManifestPage(connection, QString::fromLatin1(route.transferId), route.encodedName);
    case RequestRoute::Kind::notFound:
        break;
    }
    connection->respondText(404, "Route not found");
}

// Checks run from cheap to costly: free slots, then the address's request budget, then the
// declared body length, and after that the body is read. The caps and the budget give the same
// answer, so a sender cannot tell which of them it met.
void WinLocalServerService::_handleTransferRequest(HttpServerConnection* connection) {
    // Pruned first, so that the counts below do not include requests that are dropped here.
    _registry.prune();
    const QString address = connection->peerAddress();
    // Bodies still arriving hold slots too, or slow bodies would all get past the cap.
    if (_registry.pendingHeld() >= ServerLimits::kMaxPendingRequests ||
        _registry.pendingHeldByAddress(address) >= ServerLimits::kMaxPendingPerSender) {
        connection->respondJson(429, errorJson("too_many_pending_transfers"));
        return;
    }
    // Checking a proof is the costly part of admission: each address gets a budget of requests, and
    // one over it is told "busy" before its body is even read.
    if (!_requestRate.tryTake(address)) {
        connection->respondJson(429, errorJson("too_many_pending_transfers"));
        return;
    }
    auto reader = std::make_shared<RequestBodyReader>(connection->head().contentLength);
    // The declared length is enough to refuse an oversized body before any of it is read.
    if (reader->refused()) {
        connection->respondJson(413, errorJson("request_body_too_large"));
        return;
    }
    // Holds the slot until the body has arrived or the request is gone, whichever comes first.
    struct Slot {
        // Taking the slot and creating the object are one step, and the destructor gives it back,
        // so an early exit cannot leave the count too high.
        Slot(TransferSessionRegistry& r, QString a, std::unique_ptr<Timer> t)
            : registry(r)
            , address(std::move(a))
            , deadline(std::move(t)) {
            registry.beginAdmission(address);
        }
        TransferSessionRegistry& registry;
        QString address;
        std::unique_ptr<Timer> deadline;
        bool held = true;
        void release() {
            // The finished body, a lost connection, the deadline and the destructor can all call
            // this, in any order. The exchange lets the first one through; otherwise endAdmission
            // would run twice for one beginAdmission.
            if (std::exchange(held, false)) {
                registry.endAdmission(address);
                if (deadline)
                    deadline->stop();
            }
        }
        ~Slot() { release(); }
    };
    auto slot = std::make_shared<Slot>(_registry, address, _clock.createTimer());
    QPointer<HttpServerConnection> guard(connection);
    slot->deadline->setSingleShot(true);
    // A weak reference: the slot owns the timer, so a strong one would keep both alive forever.
    connect(slot->deadline.get(), &Timer::timeout, connection, [weak = std::weak_ptr<Slot>(slot), guard] {
        if (const std::shared_ptr<Slot> held = weak.lock())
            held->release();
        if (guard)
            guard->abort();
    });
    slot->deadline->start(ServerLimits::kRequestBodyDeadline);
    // This handler and the body handlers hold the slot strongly, which keeps its timer running
    // while the body arrives.
    connection->setLostHandler([slot] { slot->release(); });
    connection->receiveBody({
        [reader, guard](QByteArrayView chunk) {
            if (reader->append(chunk.data(), chunk.size()))
                return true;
            if (guard)
                guard->respondJson(413, errorJson("request_body_too_large"));
            return false;
        },
        [this, reader, guard, slot] {
            // Released before _admit, which counts pending requests again and would otherwise
            // count this one against itself. It also stops the deadline.
            slot->release();
            if (!guard)
                return;
            // Also drops that handler's reference to the slot.
            guard->setLostHandler({});
            const Result<QByteArray> body = reader->finish();
            if (!body.ok()) {
                // A body can prove too large only when it is finished, so the size error is told
                // apart from malformed JSON here as well.
                if (body.error().code == RequestBodyReader::kTooLarge)
                    guard->respondJson(413, errorJson("request_body_too_large"));
                else
                    guard->respondJson(400, errorJson("invalid_request_json"));
                return;
            }
            _admit(guard, body.value(), slot->address);
        },
    });
}

// Turns a complete body into a pending request. The proof is verified before the fields are
// decoded, so the rest of the content is interpreted only for a sender that has proved its key. A
// failure at any step answers and returns before the registry is changed.
void WinLocalServerService::_admit(HttpServerConnection* connection, const QByteArray& body, const QString& address) {
    const Result<TransferRequestDecoder::Envelope> envelope = TransferRequestDecoder::envelope(body);
    if (!envelope.ok()) {
        connection->respondJson(400, errorJson(envelope.error().code));
        return;
    }
    const QString ownFingerprint = _identity.fingerprint();
    // The proof is checked against this receiver's own fingerprint, so without one no request can
    // be verified, and the sender is told that the cause lies here.
    if (ownFingerprint.isEmpty()) {
        connection->respondJson(503, errorJson("receiver_identity_unavailable"));
        return;
    }
    // The replay guard never refuses for want of room: a sender over its share pays with its own entries.
    const Json& request = envelope->request;
    // A missing proof is passed on as null, and verifyProof decides what that means.
    const LocalTransferAuthResult auth = LocalTransferAuth::verifyProof(
        envelope->proof ? &*envelope->proof : nullptr, ownFingerprint, _replayGuard, address, request, _clock);
    if (!auth.ok) {
        connection->respondJson(401, errorJson(auth.error.value_or(QStringLiteral("sender_auth_failed"))));
        return;
    }
    // From here on the nonce is spent.

    const Result<TransferRequestDecoder::Fields> fields = TransferRequestDecoder::fields(request);
    if (!fields.ok()) {
        connection->respondJson(400, errorJson(fields.error().code));
        return;
    }
    // Checked again now that the sender's key is known: other requests may have come in meanwhile.
    const QString fingerprint = auth.senderFingerprint.value_or(QString());
    // The fingerprint adds a limit per key, so a sender cannot get more pending requests by using
    // several addresses.
    if (_registry.pendingHeld() >= ServerLimits::kMaxPendingRequests ||
        _registry.pendingHeldByAddress(address) >= ServerLimits::kMaxPendingPerSender ||
        _registry.pendingByFingerprint(fingerprint) >= ServerLimits::kMaxPendingPerSender) {
        connection->respondJson(429, errorJson("too_many_pending_transfers"));
        return;
    }

    auto incoming = std::make_shared<WinIncomingTransferRequest>();
    // The id is made here and not taken from the sender; result, cancel, page and file requests
    // name the transfer by it.
    incoming->transferId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    incoming->senderName = fields->senderName;
    incoming->senderColor = fields->senderColor;
    incoming->files = fields->files;
    incoming->senderAddress = address;
    incoming->senderFingerprint = fingerprint;
    incoming->transferKind = fields->transferKind;
    incoming->receivedAtMs = _clock.utcNowMs();
    incoming->features = fields->features;
    incoming->tree = fields->tree;
    incoming->folders = fields->folders;
    incoming->pages = fields->pages;

    // Registered before the signal, so that a listener that decides at once finds the request by
    // its id.
    _registry.addPending(incoming);
    Q_EMIT transferRequest(incoming);

    Json answer = Json::object();
    answer["pending"] = true;
    answer["transferId"] = incoming->transferId.toStdString();
    // Naming the extensions back tells the sender that they were understood, not merely passed over.
    if (!incoming->features.isEmpty()) {
        Json features = Json::array();
        for (const QString& feature : std::as_const(incoming->features))
            features.push_back(feature.toStdString());
        answer["features"] = std::move(features);
    }
    connection->respondJson(200, QByteArray::fromStdString(answer.dump()));
}

// Answers the sender's poll. A final answer, accepted or declined, also removes the request, so
// the next poll for the same id gets 404; "pending" leaves it in place.
void WinLocalServerService::_handleResult(HttpServerConnection* connection, const QString& transferId) {
    _registry.prune();
    const IncomingRequestPtr request = pendingRequest(transferId);
    if (!request) {
        connection->respondJson(404, errorJson("Unknown or expired transfer"));
        return;
    }
    // Knowing the id is not enough: the poll must come from the address that made the request.
    if (connection->peerAddress() != request->senderAddress) {
        connection->respondJson(403, errorJson("transfer_sender_mismatch"));
        return;
    }
    Q_EMIT decisionPolled(transferId);
    // Read after the signal, so a decision made by a listener of decisionPolled is already in this
    // answer.
    switch (request->decision()) {
    case WinIncomingTransferRequest::Decision::Undecided:
        connection->respondJson(200, R"({"status":"pending"})");
        return;
    case WinIncomingTransferRequest::Decision::Accepted: {
        // Without folders there is nothing to prepare, so the acceptance can be told at once.
        if (!request->tree) {
            _registry.removePending(transferId);
            connection->respondJson(200, R"({"status":"accepted"})");
            return;
        }
        // The rest of a long manifest is wanted, or the tree's folders are being made and what is already there
        // looked for: not yet.
        if (!request->prepared) {
            if (request->pages && !request->pages->complete()) {
                // Tells the sender which page to send next: with next at 2 the answer carries
                // "page":2. Once all pages are in, the answer has no page and the sender just
                // keeps polling.
                connection->respondJson(200, R"({"status":"pending","checking":true,"page":)" +
                                                 QByteArray::number(request->pages->next) + '}');
                return;
            }
            connection->respondJson(200, R"({"status":"pending","checking":true})");
            return;
        }
        _registry.removePending(transferId);
        Json answer = Json::object();
        answer["status"] = "accepted";
        Json present = Json::array();
        // These are positions in the transfer's file list: [0,3] means that the first and the
        // fourth file are here already.
        for (const int index : std::as_const(request->present))
            present.push_back(index);
        answer["present"] = std::move(present);
        connection->respondJson(200, QByteArray::fromStdString(answer.dump()));
        return;
    }
    case WinIncomingTransferRequest::Decision::Declined:
        _registry.removePending(transferId);
        connection->respondJson(200, R"({"status":"declined"})");
        return;
    }
}

// Between acceptance and the final poll a transfer has both a pending request and a session, so
// both are looked at. An unknown id is answered with success too, which lets a sender repeat a
// cancel whose answer was lost.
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
            _registry.removePending(transferId);
        }
    }
    if (const SessionPtr open = session(transferId)) {
        if (peer != open->senderAddress) {
            connection->respondJson(403, errorJson("transfer_sender_mismatch"));
            return;
        }
        // Set before the signal and the rollback, because the page handler and the hashing
        // callback hold the session themselves and learn from this flag that it has ended.
        open->cancelled = true;
        Q_EMIT transferCancelled(TransferCancelledEvent{transferId, QStringLiteral("sender_cancel")});
        _registry.rollBack(transferId, open);
    }
    connection->respondJson(200, R"({"cancelled":true})");
}

// Opens the session for an accepted request and tells whether the transfer goes ahead. Asking
// again for an open session gives true without preparing it twice.
bool WinLocalServerService::registerAcceptedTransfer(const IncomingRequestPtr& request) {
    _registry.prune();
    switch (_registry.openSession(request)) {
    case TransferSessionRegistry::OpenOutcome::Opened:
        // A long tree is readied once its last page is in.
        if (request->tree && (!request->pages || request->pages->complete()))
            TreeArrival::prepare(*this, request, session(request->transferId));
        // prepare can fail within the call, for example when no folder can be opened, and then it
        // declines the request. The decision is therefore read again for a tree.
        return !request->tree || request->decision() == WinIncomingTransferRequest::Decision::Accepted;
    case TransferSessionRegistry::OpenOutcome::AlreadyOpen:
        return true;
    case TransferSessionRegistry::OpenOutcome::NotAccepted:
        return false;
    case TransferSessionRegistry::OpenOutcome::Full:
        // Replaces the acceptance, so the sender's next poll reads "declined" and does not wait
        // for a session that does not exist.
        request->declineForCapacity();
        return false;
    }
    return false;
}

// Cancelling from this side undoes the files but sends no transferCancelled here, unlike a cancel
// by the sender.
void WinLocalServerService::cancelActiveTransfer(const QString& transferId) {
    if (const SessionPtr open = session(transferId))
        _registry.rollBack(transferId, open);
}

// Hands over the requests still undecided before it connects, so a late subscriber does not miss
// them. The ids are copied because the listener may decide or remove requests, and for that reason
// each one is looked up again.
QMetaObject::Connection
WinLocalServerService::subscribeTransferRequests(QObject* context,
                                                 std::function<void(const IncomingRequestPtr&)> listener) {
    for (const QString& transferId : std::vector(_registry.pendingOrder())) {
        const IncomingRequestPtr request = pendingRequest(transferId);
        if (request && request->decision() == WinIncomingTransferRequest::Decision::Undecided)
            listener(request);
    }
    return connect(this, &WinLocalServerService::transferRequest, context, std::move(listener));
}

void WinLocalServerService::_cleanupStaleReceiveParts() {
    // Only what a journal says an unfinished transfer left: nothing else in the folder is ours to remove.
    const std::optional<QString> folder = _saveDirectory.current();
    if (!folder || !QDir(*folder).exists())
        return;
    // One handle serves both the listing and the undoing, so both work on the same folder.
    const std::shared_ptr<FolderHandle> handle = FolderHandle::open(*folder);
    if (!handle)
        return;
    for (const QString& name : handle->entries()) {
        if (TransferJournal::isJournalName(name))
            TransferJournal::undo(*handle, name);
    }
}

// Takes one further page of a long manifest. It needs an open session, so pages arrive only after
// the user has accepted; the sender must also have the address of the original request.
void WinLocalServerService::_handleManifestPage(HttpServerConnection* connection, const QString& transferId,
                                                const QByteArray& pageNumber) {
    const SessionPtr open = session(transferId);
    if (!open || open->cancelled) {
        connection->respondJson(404, errorJson("Transfer not found or cancelled"));
        return;
    }
    if (connection->peerAddress() != open->senderAddress) {
        connection->respondJson(403, errorJson("transfer_sender_mismatch"));
        return;
    }
    bool numeric = false;
    const int page = pageNumber.toInt(&numeric);
    // Pages come strictly in order: with next at 3, page 2 sent again and page 4 sent early both
    // get 409, as does a page after the last one.
    if (!open->pages || open->pages->complete() || !numeric || page != open->pages->next) {
        connection->respondJson(409, errorJson("unexpected_page"));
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
        [this, reader, guard, open, page] {
            if (!guard)
                return;
            const Result<QByteArray> body = reader->finish();
            if (!body.ok()) {
                guard->respondJson(body.error().code == RequestBodyReader::kTooLarge ? 413 : 400,
                                   errorJson(body.error().code == RequestBodyReader::kTooLarge
                                                 ? "request_body_too_large"
                                                 : "invalid_request_json"));
                return;
            }
            _addManifestPage(guard, open, page, body.value());
        },
    });
}

// Adds a page's files and folders to the session and, after the last page, checks the whole
// manifest and prepares the tree.
void WinLocalServerService::_addManifestPage(HttpServerConnection* connection, const SessionPtr& open, int page,
                                             const QByteArray& body) {
    // Checked again: the session may have ended, or the page come twice, while the body arrived.
    if (open->cancelled || !open->pages || page != open->pages->next) {
        connection->respondJson(409, errorJson("unexpected_page"));
        return;
    }
    const IncomingRequestPtr request = pendingRequest(open->transferId);
    // The session is rolled back and the request declined, so a sender that polls on gets a final
    // answer and is not asked for the page again. The request can be null if it is no longer
    // pending.
    const auto refuse = [&](const QString& code) {
        // A page that breaks the rules ends the transfer: nothing of it was written but its empty folders.
        _registry.rollBack(open->transferId, open);
        if (request) {
            request->declineForCapacity();
            request->prepared = true;
        }
        connection->respondJson(400, errorJson(code));
    };
    const Result<Json> parsed = JsonParser::parse(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed.ok() || !parsed->is_object())
        return refuse(QStringLiteral("invalid_request_json"));
    ManifestPages& pages = *open->pages;
    // The digest covers the raw bytes of the body, not the parsed JSON, so spacing and key order
    // count.
    pages.digest.addData(body);
    const auto files = parsed->find("files");
    const auto folders = parsed->find("folders");
    QStringList newFolders;
    // Both lists may be left out: missing files count as an empty array and missing folders as a
    // null value.
    const LocalTransferManifestResult added =
        pages.reader.addPage(files != parsed->end() ? *files : Json::array(),
                             folders != parsed->end() ? *folders : Json(), false, &newFolders);
    if (!added.ok())
        return refuse(*added.error);
    for (const LocalTransferManifestFile& file : added.files) {
        const TransferFileInfo info = file.toFileInfo();
        // The index is the list's size before the append: with 200 files so far, the first one of
        // this page gets 200. Turning these two lines round would shift every index by one.
        open->indexByKey.insert(info.key(), int(open->files.size()));
        open->files.append(info);
    }
    open->folders.append(newFolders);
    // Moves on only after the page was taken in, and before complete() is asked, which needs the
    // new number.
    pages.next += 1;
    _registry.touch(open);
    if (pages.complete()) {
        // Checked before anything is prepared, so a manifest that differs from the announced one
        // creates no folders.
        if (!pages.matchesAnnounced())
            return refuse(QStringLiteral("manifest_mismatch"));
        if (request)
            TreeArrival::prepare(*this, request, open);
    }
    // Says only that the page was taken. Whether the tree could be prepared is learned from the
    // next poll.
    connection->respondJson(200, R"({"received":true})");
}

// The upload object takes over the connection from here, including its answer.
void WinLocalServerService::_handleFileReceive(HttpServerConnection* connection, const QByteArray& transferId,
                                               const QByteArray& encodedName) {
    FileReceiveUpload::start(*this, connection, QString::fromLatin1(transferId), encodedName);
}

} // namespace lumadrop
