/*
 * Receives several small files of a tree as one request body, laid end to end in manifest order
 * with no separators; the announced sizes alone tell where one file stops. _begin() checks the
 * request and takes the session's upload slot, _afterCapacity() starts the body, and _onChunk()
 * alternates between writing, _storeCurrent() and _openCurrent(). The slot, the part file, the
 * reserved name and the digest belong to the batch as a whole or to its current file. Every ending
 * goes through _finish(), which frees what is held, undoes the transfer if asked, and answers.
 */
#include "receive/BatchReceiveUpload.h"

#include "core/Timer.h"
#include "platform/FolderHandle.h"
#include "protocol/LocalTransferPolicy.h"
#include "receive/FileReceiveUpload.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/TransferJournal.h"
#include "receive/TransferStorage.h"
#include "receive/http/HttpServerConnection.h"

namespace lumadrop {

namespace {

// The code is inserted without escaping, so it must be a plain identifier.
QByteArray errorBody(const char* code) { return QByteArray(R"({"error":")") + code + R"("})"; }

// The answer that names the file a check failed for.
QByteArray fileError(const char* code, const QString& key) {
    // The key comes from the sender's manifest and may need escaping, so this answer is built as
    // Json.
    Json body = Json::object();
    body["error"] = code;
    body["path"] = key.toStdString();
    return QByteArray::fromStdString(body.dump());
}

} // namespace

void BatchReceiveUpload::start(WinLocalServerService& server, HttpServerConnection* connection,
                               const QString& transferId, const QByteArray& range) {
    // Lives until it has answered or its connection is gone; it deletes itself then.
    auto* upload = new BatchReceiveUpload(server, connection);
    upload->_begin(transferId, range);
}

BatchReceiveUpload::BatchReceiveUpload(WinLocalServerService& server, HttpServerConnection* connection)
    : QObject(&server)
    , _server(server)
    , _registry(server.registry())
    , _connection(connection)
    , _rateTimer(server.clock().createTimer()) {
    // Status 0 means there is nobody to answer. A connection lost before the batch took the slot
    // leaves the transfer as it was.
    connection->setLostHandler([this] {
        if (!_done)
            _finish(0, {}, _inProgress);
    });
    connect(_rateTimer.get(), &Timer::timeout, this, [this] { _onRateWindow(); });
}

BatchReceiveUpload::~BatchReceiveUpload() = default;

void BatchReceiveUpload::_begin(const QString& transferId, const QByteArray& range) {
    _session = _registry.session(transferId);
    if (!_session || _session->cancelled)
        return _finish(404, R"({"error":"Transfer not found or cancelled"})", false);
    if (_connection->peerAddress() != _session->senderAddress)
        return _finish(403, errorBody("transfer_sender_mismatch"), false);
    if (!_session->tree || !_session->prepared)
        return _finish(409, errorBody("transfer_not_ready"), false);
    _storage = _registry.storage(transferId);

    // "3-7" means files 3 to 7 inclusive, five in all. "-1-4" splits into three pieces, so neither
    // flag is set and the batch is refused.
    const QList<QByteArray> bounds = range.split('-');
    bool firstOk = false;
    bool lastOk = false;
    if (bounds.size() == 2) {
        _first = bounds[0].toInt(&firstOk);
        _last = bounds[1].toInt(&lastOk);
    }
    const int count = _last - _first + 1;
    if (!firstOk || !lastOk || _first < 0 || _last >= _session->files.size() || count < 1 ||
        count > ServerLimits::kMaxBatchFiles)
        return _finish(400, errorBody("invalid_batch"), false);
    for (int i = _first; i <= _last; ++i) {
        const TransferFileInfo& file = _session->files[i];
        // Only small files of the tree, each once: anything else goes by itself.
        if (file.size > ServerLimits::kMaxBatchFileBytes || _session->completedNames.contains(file.key()))
            return _finish(400, errorBody("invalid_batch"), false);
        _batchBytes += file.size;
    }
    if (_batchBytes > ServerLimits::kMaxBatchBytes)
        return _finish(400, errorBody("invalid_batch"), false);
    // The length may be absent; the byte counts in _onChunk() and _onBodyEnd() then enforce the
    // size.
    const std::optional<qint64> declared = _connection->head().contentLength;
    if (declared && *declared != _batchBytes)
        return _finish(400, errorBody("file_size_mismatch"), !_session->savedPaths.isEmpty());
    if (!_session->inProgressNames.isEmpty())
        return _finish(409, errorBody("another_file_is_in_progress"), false);
    // The whole batch holds the session's one upload slot.
    _session->inProgressNames.insert(QStringLiteral("\n batch"));
    // From here on _finish() must free the slot, and a lost connection rolls the transfer back.
    _inProgress = true;
    _digest.reset(EVP_MD_CTX_new());
    if (!_digest)
        return _fail(FileSystemError{QStringLiteral("SHA-256 is unavailable"), std::nullopt, {}});

    // The answer may come after this object was deleted; the guarded pointer is then null and the
    // answer is ignored.
    QPointer<BatchReceiveUpload> self(this);
    _server.capacity().availableBytes(_storage->folderPath(), [self](std::optional<qint64> available) {
        if (self)
            self->_afterCapacity(available);
    });
}

void BatchReceiveUpload::_afterCapacity(std::optional<qint64> available) {
    // The connection can be lost during the capacity query, and the object still exists until its
    // deferred deletion.
    if (_done)
        return;
    if (_session->cancelled)
        return _finish(200, R"({"cancelled":true})", true);
    // Unknown free space does not stop the batch: a disk that fills up is then reported by the
    // failing write.
    if (available && !LocalTransferPolicy::hasEnoughTransferStorage(*available, _batchBytes, 1)) {
        Q_EMIT _server.transferFailed(TransferFailedEvent{
            _session->transferId, TransferFailedEvent::Reason::StorageFull, QStringLiteral("Not enough free space")});
        return _finish(507, errorBody("insufficient_storage"), true);
    }
    _current = _first;
    if (!_openCurrent())
        return;
    // Started only now, so the wait for the capacity answer does not count as a slow sender.
    _rateTimer->start(ServerLimits::kUploadRateWindow);
    // Needed even when all files were empty and are already stored, because _onBodyEnd() sends the
    // answer.
    _connection->receiveBody({[this](QByteArrayView chunk) { return _onChunk(chunk); }, [this] { _onBodyEnd(); }});
}

bool BatchReceiveUpload::_openCurrent() {
    // Files of no bytes need none of the body: they are stored as they come up.
    while (_current <= _last) {
        const TransferFileInfo& file = _session->files[_current];
        const QString directory = file.path ? _session->localDirectory(*file.path) : QString();
        // The completed count grows with each stored file, so successive files get different part
        // numbers.
        _partName = TransferJournal::partFileName(_session->transferId, _session->filesCompleted);
        if (std::optional<FileSystemError> error = _storage->notePart(directory, _partName)) {
            _fail(*error);
            return false;
        }
        // Only names no other upload holds are taken here; one that exists on disk is found by the rename,
        // which never replaces it. A part file's name holds this transfer's identifier: it is new.
        const QString storedName = FileReceiveUpload::sanitizeFileName(file.name);
        _finalName = _registry.reserveUniqueName(*_storage->partFolder(), storedName, false);
        _reservedPath = _storage->partFolder()->filePath(_finalName);
        if (std::optional<FileSystemError> error = _part.create(*_storage->partFolder(), _partName)) {
            _fail(*error);
            return false;
        }
        // Set only after create() succeeded, so cleanup does not close a part that was never
        // opened.
        _partOpen = true;
        _storage->partCreated(_partName, _part.identity());
        // One digest context serves the whole batch; this restarts it for the new file.
        EVP_DigestInit_ex(_digest.get(), EVP_sha256(), nullptr);
        _currentWritten = 0;
        // With sizes 0, 0 and 5, the first two files are stored in this loop and the third is left
        // open for the body.
        if (file.size > 0)
            return true;
        if (!_storeCurrent())
            return false;
    }
    return true;
}

bool BatchReceiveUpload::_onChunk(QByteArrayView chunk) {
    if (_done)
        return false;
    if (_session->cancelled) {
        _finish(200, R"({"cancelled":true})", true);
        return false;
    }
    // Counted before writing, so a chunk that exceeds the announced total is refused whole.
    _received += chunk.size();
    if (_received > _batchBytes) {
        _finish(400, errorBody("file_size_mismatch"), true);
        return false;
    }
    _registry.touch(_session);
    while (!chunk.isEmpty() && _current <= _last) {
        const qint64 size = _session->files[_current].size;
        // With files of 3 and 4 bytes, a chunk of 5 gives 3 bytes to the first, which is stored,
        // and 2 to the second, which stays open for the next chunk.
        const qsizetype take = qsizetype(std::min<qint64>(size - _currentWritten, chunk.size()));
        if (std::optional<FileSystemError> error = _part.write(chunk.data(), take)) {
            _fail(*error);
            return false;
        }
        EVP_DigestUpdate(_digest.get(), chunk.data(), std::size_t(take));
        _currentWritten += take;
        _session->bytesReceived += take;
        chunk = chunk.sliced(take);
        // The order matters: storing advances _current, and opening then prepares that file. When
        // either returns false the request has already been finished, so nothing more may be done
        // here.
        if (_currentWritten == size && (!_storeCurrent() || !_openCurrent()))
            return false;
    }
    // Progress is limited to one signal per interval, on the monotonic clock so that a change of
    // system time cannot disturb it.
    const qint64 now = _server.clock().monotonicNowMs();
    if (now - _lastProgressMs >= ServerLimits::kProgressInterval.count()) {
        _lastProgressMs = now;
        // After the last file _current is one past the range, so the index is held at _last.
        const int index = std::min(_current, _last);
        const TransferFileInfo& file = _session->files[index];
        Q_EMIT _server.receiveProgress(ReceiveProgress{_session->transferId, _session->bytesReceived,
                                                       _session->totalSize(), _session->filesCompleted,
                                                       int(_session->files.size()), file.key()});
    }
    return true;
}

bool BatchReceiveUpload::_storeCurrent() {
    const TransferFileInfo file = _session->files[_current];
    // Cleared before closing, so that a failed close is not followed by a second one in
    // _discardPart().
    _partOpen = false;
    if (std::optional<FileSystemError> error = _part.close(file.modifiedMs, file.executable)) {
        _fail(*error);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_digest.get(), digest, &length);
    // A file announced without a checksum is stored unchecked. The comparison is of text, so the
    // announced digest must be lower-case hex like toHex() gives.
    if (file.sha256 &&
        QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex() != file.sha256->toLatin1()) {
        _discardPart();
        _finish(422, fileError("file_checksum_mismatch", file.key()), true);
        return false;
    }
    const FileIdentity written = _part.identity();
    // An outcome other than Done or Failed means this name cannot be used: its reservation is
    // given back, another is reserved, and the same part is tried again.
    for (;;) {
        FileSystemError error;
        const TransferStorage::StoreOutcome outcome = _storage->store(_finalName, written, &error);
        if (outcome == TransferStorage::StoreOutcome::Done)
            break;
        if (outcome == TransferStorage::StoreOutcome::Failed) {
            _fail(error);
            return false;
        }
        _registry.releasePath(_reservedPath);
        _finalName =
            _registry.reserveUniqueName(*_storage->partFolder(), FileReceiveUpload::sanitizeFileName(file.name));
        _reservedPath = _storage->partFolder()->filePath(_finalName);
    }
    _registry.releasePath(_reservedPath);
    // Emptied so that _finish() does not release the same reservation again.
    _reservedPath.clear();
    LocalTransferSession& session = *_session;
    session.completedNames.insert(file.key());
    session.savedPaths.append(_storage->partFolder()->filePath(_finalName));
    session.filesCompleted += 1;
    ++_current;
    // This batch brought in the transfer's last file. For ten files, the final progress still says
    // 9 completed, and the completion signal follows it. Both go out before the sender gets its
    // answer, which waits for the end of the body.
    if (session.filesCompleted >= session.files.size()) {
        Q_EMIT _server.receiveProgress(ReceiveProgress{session.transferId, session.bytesReceived, session.totalSize(),
                                                       session.filesCompleted - 1, int(session.files.size()),
                                                       file.key()});
        _registry.completeSession(session.transferId, _session);
        Q_EMIT _server.transferComplete(TransferCompleteEvent{session.transferId, session.files, session.savedPaths,
                                                              session.totalSize(), session.rootPaths,
                                                              session.alreadyThere});
    }
    return true;
}

void BatchReceiveUpload::_onBodyEnd() {
    if (_done)
        return;
    if (_session->cancelled)
        return _finish(200, R"({"cancelled":true})", true);
    // A body that stops early leaves bytes missing and usually a file open, so the whole transfer
    // is undone, earlier files included.
    if (_received != _batchBytes || _current <= _last)
        return _finish(400, errorBody("file_size_mismatch"), true);
    _finish(200, R"({"received":true,"bytes":)" + QByteArray::number(_received) + '}', false);
}

void BatchReceiveUpload::_onRateWindow() {
    if (_done)
        return;
    // Only bytes that arrived since the previous window count, so a fast start does not excuse a
    // later stall. The deadline ends even a fast upload.
    const bool tooSlow = _received - _receivedAtWindowStart < ServerLimits::kMinUploadBytesPerWindow;
    const bool overdue = _server.clock().utcNowMs() > _registry.deadlineMs(_session->transferId);
    _receivedAtWindowStart = _received;
    if (!tooSlow && !overdue)
        return;
    // A broken body: the transfer is undone and the connection dropped, as when the sender vanishes.
    QPointer<HttpServerConnection> connection = _connection;
    // _finish() comes before abort() because it removes the lost handler, so dropping the
    // connection does not call back into this object.
    _finish(0, {}, true);
    if (connection)
        connection->abort();
}

void BatchReceiveUpload::_fail(const FileSystemError& error) {
    // One test decides both the reason signalled to the application and the status sent: 507 for a
    // full disk, 500 for other failures.
    const bool full = LocalTransferPolicy::isInsufficientStorageError(error);
    // A cancelled transfer is not also reported as failed.
    if (!_done && _session && !_session->cancelled) {
        Q_EMIT _server.transferFailed(TransferFailedEvent{
            _session->transferId,
            full ? TransferFailedEvent::Reason::StorageFull : TransferFailedEvent::Reason::CannotWrite,
            error.osMessage.isEmpty() ? error.message : error.message + QStringLiteral(": ") + error.osMessage});
    }
    _finish(full ? 507 : 500, full ? errorBody("insufficient_storage") : errorBody("file_receive_failed"), true);
}

void BatchReceiveUpload::_discardPart() {
    if (_partOpen) {
        _part.close();
        _partOpen = false;
    }
    // Storage is still null when the request was refused before it was looked up.
    if (_storage)
        _storage->discardPart();
}

void BatchReceiveUpload::_finish(int status, const QByteArray& body, bool rollback) {
    if (_done)
        return;
    // Set first, so that handlers running later, or a second call, find the request closed and
    // return.
    _done = true;
    _rateTimer->stop();
    // The open part is closed and discarded before any rollback of the transfer.
    _discardPart();
    if (_inProgress)
        _session->inProgressNames.remove(QStringLiteral("\n batch"));
    if (!_reservedPath.isEmpty())
        _registry.releasePath(_reservedPath);
    if (rollback && _session)
        _registry.rollBack(_session->transferId, _session);
    if (_connection) {
        // The handler captures this object, so it must be gone before the connection outlives it.
        _connection->setLostHandler({});
        if (status != 0)
            _connection->respond(status, "application/json", body);
    }
    // Deletion is deferred because callers such as _onChunk() are still running in this object
    // when _finish() returns.
    deleteLater();
}

} // namespace lumadrop
