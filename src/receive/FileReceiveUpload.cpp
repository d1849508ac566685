#include "receive/FileReceiveUpload.h"

#include "core/UriEncoding.h"
#include "platform/FileSystemOps.h"
#include "protocol/LocalTransferPolicy.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/http/HttpServerConnection.h"

#include <QDir>

namespace lumadrop {

namespace {

const QByteArray kJson = "application/json";
const QByteArray kText = "text/plain; charset=utf-8";

QByteArray errorBody(const char* code) { return QByteArray(R"({"error":")") + code + R"("})"; }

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
    , _connection(connection) {
    connection->setLostHandler([this] { _onConnectionLost(); });
    connect(&_part, &PartFileWriter::roomAvailable, this, [this] {
        if (_connection && !_done)
            _connection->resumeBody();
    });
    connect(&_part, &PartFileWriter::failed, this, [this](const FileSystemError& error) {
        if (!_done)
            _fail(error);
    });
}

FileReceiveUpload::~FileReceiveUpload() = default;

QString FileReceiveUpload::sanitizeFileName(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString cleaned = name.mid(slash + 1);
    cleaned.remove(QStringLiteral(".."));
    for (QChar& c : cleaned) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|' ||
            u == u'?' || u == u'*')
            c = u'_';
    }
    return cleaned;
}

void FileReceiveUpload::_begin(const QString& transferId, const QByteArray& encodedName) {
    const std::optional<QString> decoded = UriEncoding::decodeComponentStrict(encodedName);

    _session = _server.session(transferId);
    if (!_session || _session->cancelled)
        return _finish(404, kText, R"({"error":"Transfer not found or cancelled"})", false);
    if (_connection->peerAddress() != _session->senderAddress)
        return _finish(403, kJson, errorBody("transfer_sender_mismatch"), false);
    _session->lastActivityMs = _server._clock.utcNowMs();

    // A name that does not decode cleanly matches no manifest entry.
    const TransferFileInfo* entry = nullptr;
    if (decoded) {
        for (const TransferFileInfo& file : _session->files) {
            if (file.name == *decoded) {
                entry = &file;
                break;
            }
        }
    }
    if (!entry)
        return _finish(400, kJson, errorBody("file_not_in_approved_manifest"), false);
    _entry = *entry;
    _decodedName = *decoded;

    const std::optional<qint64> declared = _connection->head().contentLength;
    if (declared && *declared != _entry.size)
        return _finish(400, kJson, errorBody("file_size_mismatch"), !_session->savedPaths.isEmpty());

    _storedName = sanitizeFileName(_decodedName);
    if (_storedName.isEmpty())
        return _finish(400, kText, "Invalid filename", false);
    if (_session->completedNames.contains(_decodedName))
        return _finish(200, kJson, R"({"received":true,"duplicate":true})", false);
    if (!_session->inProgressNames.isEmpty())
        return _finish(409, kJson, errorBody("another_file_is_in_progress"), false);
    _session->inProgressNames.insert(_decodedName);
    _inProgress = true;
    _bytesBefore = _session->bytesReceived;

    const std::optional<QString> folder = _server._saveDirectory.current();
    if (!folder)
        return _fail(FileSystemError{QStringLiteral("No folder to save received files in"), std::nullopt, {}});
    _folder = *folder;
    if (!QDir().mkpath(_folder))
        return _fail(FileSystemError::fromLastOsError("Cannot create " + _folder));

    QPointer<FileReceiveUpload> self(this);
    _server._capacity.availableBytes(_folder, [self](std::optional<qint64> available) {
        if (self)
            self->_afterCapacity(available);
    });
}

void FileReceiveUpload::_afterCapacity(std::optional<qint64> available) {
    if (_done)
        return;
    if (available && !LocalTransferPolicy::hasEnoughTransferStorage(*available, _entry.size, 1))
        return _finish(507, kJson, errorBody("insufficient_storage"), true);

    _finalPath = _server._reserveUniquePath(_folder, _storedName);
    _partPath = QDir(_folder).filePath(
        QStringLiteral(".lumadrop-%1-%2.part").arg(_session->transferId).arg(_session->filesCompleted));
    FileSystemOps::removeEntry(_partPath);
    if (std::optional<FileSystemError> error = _part.create(_partPath, _entry.sha256.has_value())) {
        _partPath.clear();
        return _fail(*error);
    }
    _connection->receiveBody({[this](QByteArrayView chunk) { return _onChunk(chunk); }, [this] { _onBodyEnd(); }});
}

bool FileReceiveUpload::_onChunk(QByteArrayView chunk) {
    if (_done)
        return false;
    if (_session->cancelled) {
        _discardPartFile();
        _finish(200, kText, R"({"cancelled":true})", true);
        return false;
    }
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
    if (_part.isFull())
        _connection->pauseBody();
    _session->bytesReceived += chunk.size();
    const qint64 now = _server._clock.monotonicNowMs();
    _session->lastActivityMs = _server._clock.utcNowMs();
    if (!_sentProgress || now - _lastProgressMs >= ServerLimits::kProgressInterval.count()) {
        _sentProgress = true;
        _lastProgressMs = now;
        Q_EMIT _server.receiveProgress(ReceiveProgress{_session->transferId, _session->bytesReceived,
                                                       _session->totalSize(), _session->filesCompleted,
                                                       int(_session->files.size()), _storedName});
    }
    return true;
}

void FileReceiveUpload::_onBodyEnd() {
    if (_done)
        return;
    QPointer<FileReceiveUpload> self(this);
    _part.finish([self](const PartFileWriter::Outcome& outcome) {
        if (self)
            self->_onWritten(outcome);
    });
}

void FileReceiveUpload::_onWritten(const PartFileWriter::Outcome& outcome) {
    if (_done)
        return;
    if (outcome.error)
        return _fail(*outcome.error);
    // A zero-length body never reaches the per-chunk check.
    if (_session->cancelled) {
        _discardPartFile();
        return _finish(200, kText, R"({"cancelled":true})", true);
    }
    if (_received != _entry.size) {
        _discardPartFile();
        return _finish(400, kJson, errorBody("file_size_mismatch"), true);
    }
    if (_entry.sha256 && hex(reinterpret_cast<const unsigned char*>(outcome.digest.constData()),
                             unsigned(outcome.digest.size())) != *_entry.sha256) {
        _discardPartFile();
        return _finish(422, kJson, errorBody("file_checksum_mismatch"), true);
    }
    _storeFinished();
}

void FileReceiveUpload::_storeFinished() {
    // Never replace a file that appeared at the reserved name meanwhile: take the next free name.
    for (;;) {
        FileSystemError error;
        const FileSystemOps::RenameOutcome outcome = FileSystemOps::renameNoReplace(_partPath, _finalPath, &error);
        if (outcome == FileSystemOps::RenameOutcome::Done)
            break;
        if (outcome == FileSystemOps::RenameOutcome::Failed)
            return _fail(error);
        _server._releasePath(_finalPath);
        _finalPath = _server._reserveUniquePath(_folder, _storedName);
    }
    _partPath.clear();
    _stored = true;

    LocalTransferSession& session = *_session;
    session.completedNames.insert(_decodedName);
    session.savedPaths.append(_finalPath);
    session.filesCompleted += 1;
    Q_EMIT _server.receiveProgress(ReceiveProgress{session.transferId, session.bytesReceived, session.totalSize(),
                                                   session.filesCompleted - 1, int(session.files.size()), _storedName});
    if (session.filesCompleted >= session.files.size()) {
        Q_EMIT _server.transferComplete(
            TransferCompleteEvent{session.transferId, session.files, session.savedPaths, session.totalSize()});
        const auto it = _server._sessions.find(session.transferId);
        if (it != _server._sessions.end() && it->second == _session)
            _server._sessions.erase(it);
    }
    _finish(200, kJson, R"({"received":true,"bytes":)" + QByteArray::number(_received) + '}', false);
}

void FileReceiveUpload::_onConnectionLost() {
    if (_done)
        return;
    // A sender that vanished mid-file fails the transfer like any storing failure.
    _discardPartFile();
    _finish(0, {}, {}, _inProgress);
}

void FileReceiveUpload::_fail(const FileSystemError& error) {
    _discardPartFile();
    if (LocalTransferPolicy::isInsufficientStorageError(error))
        _finish(507, kJson, errorBody("insufficient_storage"), true);
    else
        _finish(500, kText, errorBody("file_receive_failed"), true);
}

void FileReceiveUpload::_discardPartFile() {
    _part.discard();
    if (!_partPath.isEmpty()) {
        FileSystemOps::removeEntry(_partPath);
        _partPath.clear();
    }
}

void FileReceiveUpload::_finish(int status, const QByteArray& contentType, const QByteArray& body, bool rollback) {
    if (_done)
        return;
    _done = true;
    if (_inProgress) {
        if (!_stored)
            _session->bytesReceived = _bytesBefore;
        _session->inProgressNames.remove(_decodedName);
    }
    if (!_finalPath.isEmpty())
        _server._releasePath(_finalPath);
    if (rollback && _session)
        _server._rollbackTransfer(_session->transferId, _session);
    if (_connection) {
        _connection->setLostHandler({});
        if (status != 0)
            _connection->respond(status, contentType, body);
    }
    deleteLater();
}

} // namespace lumadrop
