/*
 * Takes one HTTP body into an accepted transfer session and leaves it on disk under a free final
 * name. Control moves through callbacks: _begin checks the request, _afterCapacity opens the part
 * file and asks for the body, _onChunk and _onBodyEnd feed and close the writer, _onWritten
 * verifies and _storeFinished names the file. Every ending passes through _finish, which sets
 * _done; the callbacks test that flag because they can still fire before deleteLater takes effect.
 * The session is shared with the registry, so its byte count, in-progress names and completed
 * files must agree on each way out.
 */
#include "receive/FileReceiveUpload.h"

#include "core/PausePoint.h"
#include "core/Timer.h"
#include "core/UriEncoding.h"
#include "platform/FolderHandle.h"
#include "protocol/LocalTransferPolicy.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/TransferJournal.h"
#include "receive/TransferStorage.h"
#include "receive/http/HttpServerConnection.h"

namespace lumadrop {

namespace {

const QByteArray kJson = "application/json";
const QByteArray kText = "text/plain; charset=utf-8";

// The code is inserted unescaped, so it must hold no quotes or backslashes.
QByteArray errorBody(const char* code) { return QByteArray(R"({"error":")") + code + R"("})"; }

// Two lowercase digits per byte, high half first: 0xA7 becomes "a7". _onWritten compares the
// result as text, so the letter case matters.
QString hex(const unsigned char* bytes, unsigned int length) {
    static const char kDigits[] = "0123456789abcdef";
    QString out;
    out.reserve(int(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.append(QLatin1Char(kDigits[bytes[i] >> 4]));
        out.append(QLatin1Char(kDigits[bytes[i] & 0xF]));
    }
    return out;
}

} // namespace

void FileReceiveUpload::start(WinLocalServerService& server, HttpServerConnection* connection,
                              const QString& transferId, const QByteArray& encodedName) {
    // Lives until it has answered or its connection is gone; it deletes itself then.
    auto* upload = new FileReceiveUpload(server, connection);
    upload->_begin(transferId, encodedName);
}

FileReceiveUpload::FileReceiveUpload(WinLocalServerService& server, HttpServerConnection* connection)
    : QObject(&server)
    , _server(server)
    , _registry(server.registry())
    , _connection(connection)
    , _rateTimer(server.clock().createTimer()) {
    // The handler holds a bare this; _finish clears it before the object goes away.
    connection->setLostHandler([this] { _onConnectionLost(); });
    connect(_rateTimer.get(), &Timer::timeout, this, [this] { _onRateWindow(); });
    connect(&_part, &PartFileWriter::roomAvailable, this, [this] {
        if (_connection && !_done) {
            // Time the body was held back by this side does not count against the sender.
            _paused = false;
            _receivedAtWindowStart = _received;
            _rateTimer->start(ServerLimits::kUploadRateWindow);
            _connection->resumeBody();
        }
    });
    // A write can fail between two chunks, so the writer reports it here as well as through
    // error() in _onChunk.
    connect(&_part, &PartFileWriter::failed, this, [this](const FileSystemError& error) {
        if (!_done)
            _fail(error);
    });
}

FileReceiveUpload::~FileReceiveUpload() = default;

QString FileReceiveUpload::sanitizeFileName(const QString& name) {
    // With no separator the index is -1 and the whole name is kept; "docs\a:b?.txt" is cut to
    // "a:b?.txt" and ends as "a_b_.txt".
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString cleaned = name.mid(slash + 1);
    // "a..b" becomes "ab", and a name of only ".." becomes empty, which _begin refuses.
    cleaned.remove(QStringLiteral(".."));
    for (QChar& c : cleaned) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|' ||
            u == u'?' || u == u'*')
            c = u'_';
    }
    return cleaned;
}

// Refusals made before _inProgress is set leave the session's byte count and names alone. Only a
// wrong declared size can roll back that early, and only if files were already saved.
void FileReceiveUpload::_begin(const QString& transferId, const QByteArray& encodedName) {
    const std::optional<QString> decoded = UriEncoding::decodeComponentStrict(encodedName);

    _session = _registry.session(transferId);
    if (!_session || _session->cancelled)
        return _finish(404, kText, R"({"error":"Transfer not found or cancelled"})", false);
    // Knowing the transfer id is not enough: the upload must come from the address the session was
    // made for.
    if (_connection->peerAddress() != _session->senderAddress)
        return _finish(403, kJson, errorBody("transfer_sender_mismatch"), false);
    _storage = _registry.storage(transferId);
    // Only arriving bytes renew the session: a refused upload keeps nothing alive.

    // A name that does not decode cleanly matches no manifest entry. A file of a tree is named by its path.
    const TransferFileInfo* entry = nullptr;
    if (decoded) {
        if (const auto found = _session->indexByKey.constFind(*decoded); found != _session->indexByKey.constEnd())
            entry = &_session->files[*found];
    }
    if (!entry)
        return _finish(400, kJson, errorBody("file_not_in_approved_manifest"), false);
    _entry = *entry;
    _decodedName = *decoded;
    if (!_session->prepared)
        return _finish(409, kJson, errorBody("transfer_not_ready"), false);

    // A request without a declared length passes here; _onChunk and _onWritten then measure the
    // body itself.
    const std::optional<qint64> declared = _connection->head().contentLength;
    if (declared && *declared != _entry.size)
        return _finish(400, kJson, errorBody("file_size_mismatch"), !_session->savedPaths.isEmpty());

    _storedName = sanitizeFileName(_entry.name);
    if (_entry.path)
        _directory = _session->localDirectory(*_entry.path);
    if (_storedName.isEmpty())
        return _finish(400, kText, "Invalid filename", false);
    // Tested before the in-progress check, so resending a stored file succeeds even while another
    // one is arriving, and it is not counted twice.
    if (_session->completedNames.contains(_decodedName))
        return _finish(200, kJson, R"({"received":true,"duplicate":true})", false);
    // One file at a time: _finish resets bytesReceived to _bytesBefore on failure, which would
    // wipe out the bytes of a second upload running alongside.
    if (!_session->inProgressNames.isEmpty())
        return _finish(409, kJson, errorBody("another_file_is_in_progress"), false);
    _session->inProgressNames.insert(_decodedName);
    _inProgress = true;
    _bytesBefore = _session->bytesReceived;

    // The folder is opened once per transfer: every later file goes where the first one went, even if
    // the folder's path is replaced meanwhile.
    if (!_storage->isOpen()) {
        const std::optional<QString> folder = _server.saveDirectory().current();
        if (!folder)
            return _fail(FileSystemError{QStringLiteral("No folder to save received files in"), std::nullopt, {}});
        if (std::optional<FileSystemError> error = _storage->open(*folder))
            return _fail(*error);
    }

    // The answer may come after this object is deleted, for example when the connection was lost
    // meanwhile.
    QPointer<FileReceiveUpload> self(this);
    _server.capacity().availableBytes(_storage->folderPath(), [self](std::optional<qint64> available) {
        if (self)
            self->_afterCapacity(available);
    });
}

void FileReceiveUpload::_afterCapacity(std::optional<qint64> available) {
    if (_done)
        return;
    if (_session->cancelled)
        return _finish(200, kText, R"({"cancelled":true})", true);
    // When the free space is unknown the upload goes ahead, and a full disk shows up later as a
    // write error.
    if (available && !LocalTransferPolicy::hasEnoughTransferStorage(*available, _entry.size, 1)) {
        // Announced before _finish, because _announceFailure stays silent once _done is set.
        _announceFailure(TransferFailedEvent::Reason::StorageFull, QStringLiteral("Not enough free space"));
        return _finish(507, kJson, errorBody("insufficient_storage"), true);
    }

    const QString partName = TransferJournal::partFileName(_session->transferId, _session->filesCompleted);
    if (std::optional<FileSystemError> error = _storage->notePart(_directory, partName))
        return _fail(*error);
    _reserveFinalName();
    // The name is this receiver's own (senders cannot use it): whatever sits there is a leftover.
    _storage->partFolder()->remove(partName);
    if (std::optional<FileSystemError> error =
            _part.create(*_storage->partFolder(), partName, _entry.sha256.has_value()))
        return _fail(*error);
    _partOpen = true;
    _storage->partCreated(partName, _part.identity());
    // The window starts and the body is requested only now that the part file exists, so the time
    // spent on the capacity check is not held against the sender.
    _rateTimer->start(ServerLimits::kUploadRateWindow);
    _connection->receiveBody({[this](QByteArrayView chunk) { return _onChunk(chunk); }, [this] { _onBodyEnd(); }});
}

void FileReceiveUpload::_reserveFinalName() {
    _finalName = _registry.reserveUniqueName(*_storage->partFolder(), _storedName);
    _reservedPath = _storage->partFolder()->filePath(_finalName);
}

// Ends an upload that brought too few bytes since the window began or whose session is past its
// deadline. With 1000 bytes at the start and 5000 now, 4000 are compared with the minimum. Paused
// time is skipped, since this side held the body back.
void FileReceiveUpload::_onRateWindow() {
    if (_done || _paused)
        return;
    const bool tooSlow = _received - _receivedAtWindowStart < ServerLimits::kMinUploadBytesPerWindow;
    const bool overdue = _server.clock().utcNowMs() > _registry.deadlineMs(_session->transferId);
    _receivedAtWindowStart = _received;
    if (!tooSlow && !overdue)
        return;
    // A broken body: the transfer is undone and the connection dropped, as when the sender vanishes.
    QPointer<HttpServerConnection> connection = _connection;
    _discardPartFile();
    // Status 0 sends no answer. _finish also clears the lost handler, so the abort below does not
    // come back into _onConnectionLost.
    _finish(0, {}, {}, true);
    if (connection)
        connection->abort();
}

bool FileReceiveUpload::_onChunk(QByteArrayView chunk) {
    if (_done)
        return false;
    if (_session->cancelled) {
        _discardPartFile();
        _finish(200, kText, R"({"cancelled":true})", true);
        return false;
    }
    // Counted before the comparison, so an excess never reaches the writer: with a size of 10 and
    // 8 received, a chunk of 4 makes 12 and is refused.
    _received += chunk.size();
    if (_received > _entry.size) {
        _discardPartFile();
        _finish(400, kJson, errorBody("file_size_mismatch"), true);
        return false;
    }
    if (std::optional<FileSystemError> error = _part.error()) {
        _fail(*error);
        return false;
    }
    _part.write(chunk);
    // The chunk that filled the writer has already been handed over; only further ones are held
    // back, until roomAvailable resumes the body and opens a new rate window.
    if (_part.isFull()) {
        _paused = true;
        _rateTimer->stop();
        _connection->pauseBody();
    }
    _session->bytesReceived += chunk.size();
    const qint64 now = _server.clock().monotonicNowMs();
    _registry.touch(_session);
    PausePoint::reach("receiving");
    // The first chunk always reports; later ones wait out the interval, so small chunks do not
    // flood the listeners.
    if (!_sentProgress || now - _lastProgressMs >= ServerLimits::kProgressInterval.count()) {
        _sentProgress = true;
        _lastProgressMs = now;
        Q_EMIT _server.receiveProgress(ReceiveProgress{_session->transferId, _session->bytesReceived,
                                                       _session->totalSize(), _session->filesCompleted,
                                                       int(_session->files.size()), _shownName()});
    }
    return true;
}

void FileReceiveUpload::_onBodyEnd() {
    if (_done)
        return;
    _rateTimer->stop();
    QPointer<FileReceiveUpload> self(this);
    _part.finish([self](const PartFileWriter::Outcome& outcome) {
        if (self)
            self->_onWritten(outcome);
    });
}

void FileReceiveUpload::_onWritten(const PartFileWriter::Outcome& outcome) {
    if (_done)
        return;
    // The writer is finished with the part, so _finish need not discard it; the failing branches
    // below do that themselves.
    _partOpen = false;
    if (outcome.error)
        return _fail(*outcome.error);
    // A zero-length body never reaches the per-chunk check.
    if (_session->cancelled) {
        _discardPartFile();
        return _finish(200, kText, R"({"cancelled":true})", true);
    }
    // Catches a body that ended early, such as 7 bytes of 10; one that is too long was stopped in
    // _onChunk.
    if (_received != _entry.size) {
        _discardPartFile();
        return _finish(400, kJson, errorBody("file_size_mismatch"), true);
    }
    // Without a digest in the manifest, the size is the only check.
    if (_entry.sha256 && hex(reinterpret_cast<const unsigned char*>(outcome.digest.constData()),
                             unsigned(outcome.digest.size())) != *_entry.sha256) {
        _discardPartFile();
        return _finish(422, kJson, errorBody("file_checksum_mismatch"), true);
    }
    _storeFinished(outcome.identity);
}

QString FileReceiveUpload::_shownName() const {
    return _directory.isEmpty() ? _storedName : _directory + u'/' + _storedName;
}

void FileReceiveUpload::_storeFinished(const FileIdentity& written) {
    if (_entry.path)
        _storage->applyAttributes(_entry.modifiedMs, _entry.executable);
    // Never replace a file that appeared at the reserved name meanwhile: take the next free name.
    for (;;) {
        FileSystemError error;
        const TransferStorage::StoreOutcome outcome = _storage->store(_finalName, written, &error);
        if (outcome == TransferStorage::StoreOutcome::Done)
            break;
        if (outcome == TransferStorage::StoreOutcome::Failed)
            return _fail(error);
        // Released first, because _reserveFinalName overwrites _reservedPath and the old path
        // would otherwise stay reserved.
        _registry.releasePath(_reservedPath);
        _reserveFinalName();
    }
    // From here on, cleanup must not discard the part through the storage, and _finish keeps the
    // bytes counted.
    _stored = true;

    LocalTransferSession& session = *_session;
    session.completedNames.insert(_decodedName);
    session.savedPaths.append(_storage->partFolder()->filePath(_finalName));
    session.filesCompleted += 1;
    _registry.touch(_session);
    PausePoint::reach("stored");
    // Reports the count from before this file, as its chunks did: for the third file of five,
    // filesCompleted is 3 and 2 is sent.
    Q_EMIT _server.receiveProgress(ReceiveProgress{session.transferId, session.bytesReceived, session.totalSize(),
                                                   session.filesCompleted - 1, int(session.files.size()),
                                                   _shownName()});
    if (session.filesCompleted >= session.files.size()) {
        _registry.completeSession(session.transferId, _session);
        Q_EMIT _server.transferComplete(TransferCompleteEvent{session.transferId, session.files, session.savedPaths,
                                                              session.totalSize(), session.rootPaths,
                                                              session.alreadyThere});
    }
    _finish(200, kJson, R"({"received":true,"bytes":)" + QByteArray::number(_received) + '}', false);
}

void FileReceiveUpload::_onConnectionLost() {
    if (_done)
        return;
    // A sender that vanished mid-file fails the transfer like any storing failure.
    _discardPartFile();
    // No answer can be sent, hence status 0; the rollback applies only if this upload had been
    // entered as in progress.
    _finish(0, {}, {}, _inProgress);
}

void FileReceiveUpload::_fail(const FileSystemError& error) {
    _discardPartFile();
    const bool full = LocalTransferPolicy::isInsufficientStorageError(error);
    _announceFailure(full ? TransferFailedEvent::Reason::StorageFull : TransferFailedEvent::Reason::CannotWrite,
                     error.osMessage.isEmpty() ? error.message
                                               : error.message + QStringLiteral(": ") + error.osMessage);
    if (full)
        _finish(507, kJson, errorBody("insufficient_storage"), true);
    else
        _finish(500, kText, errorBody("file_receive_failed"), true);
}

// Callers must announce before _finish. A cancelled transfer is not reported as a failure.
void FileReceiveUpload::_announceFailure(TransferFailedEvent::Reason reason, const QString& detail) {
    // Said once per transfer: the files after this one are refused by the rollback, not by storage.
    if (_done || !_session || _session->cancelled)
        return;
    Q_EMIT _server.transferFailed(TransferFailedEvent{_session->transferId, reason, detail});
}

void FileReceiveUpload::_discardPartFile() {
    _part.discard();
    if (_storage && !_stored)
        _storage->discardPart();
}

// The first call wins; later ones return at once, so cleanup, rollback and answer happen a single
// time.
void FileReceiveUpload::_finish(int status, const QByteArray& contentType, const QByteArray& body, bool rollback) {
    if (_done)
        return;
    _done = true;
    _rateTimer->stop();
    if (_partOpen) {
        _part.discard();
        _partOpen = false;
    }
    if (_inProgress) {
        // A file that was not stored gives its bytes back: 5000 before and 1200 arrived returns to
        // 5000.
        if (!_stored)
            _session->bytesReceived = _bytesBefore;
        _session->inProgressNames.remove(_decodedName);
    }
    // Released after success as well, when the file itself already occupies the name.
    if (!_reservedPath.isEmpty())
        _registry.releasePath(_reservedPath);
    if (rollback && _session)
        _registry.rollBack(_session->transferId, _session);
    if (_connection) {
        _connection->setLostHandler({});
        if (status != 0)
            _connection->respond(status, contentType, body);
    }
    // Deferred, because this can run inside a signal of _part or _rateTimer, which are members of
    // this object.
    deleteLater();
}

} // namespace lumadrop
