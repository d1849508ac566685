#pragma once

#include "core/FileSystemError.h"
#include "protocol/TransferFileInfo.h"
#include "receive/PartFileWriter.h"
#include "receive/WinLocalServerService.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace lumadrop {

class HttpServerConnection;
class Timer;
class TransferStorage;

// One file upload into an accepted transfer: checks it against the manifest, streams it into a
// hidden part file while hashing, verifies size and digest, then gives it its final unique name.
// Any failure after the checks rolls the whole transfer back.
class FileReceiveUpload : public QObject {
    Q_OBJECT
public:
    static void start(WinLocalServerService& server, HttpServerConnection* connection, const QString& transferId,
                      const QByteArray& encodedName);
    ~FileReceiveUpload() override;

    // The name a file is stored under: no path, no "..", no characters that file systems refuse.
    static QString sanitizeFileName(const QString& name);

private:
    FileReceiveUpload(WinLocalServerService& server, HttpServerConnection* connection);

    void _begin(const QString& transferId, const QByteArray& encodedName);
    void _afterCapacity(std::optional<qint64> available);
    bool _onChunk(QByteArrayView chunk);
    void _onBodyEnd();
    void _onWritten(const PartFileWriter::Outcome& outcome);
    void _onConnectionLost();
    void _onRateWindow();
    void _storeFinished(const FileIdentity& written);
    // Ends the upload: cleans up, rolls back when asked, answers (unless the connection is gone).
    void _finish(int status, const QByteArray& contentType, const QByteArray& body, bool rollback);
    void _fail(const FileSystemError& error);
    void _announceFailure(TransferFailedEvent::Reason reason, const QString& detail);
    void _discardPartFile();
    void _reserveFinalName();
    // What progress shows: the file's place below the save folder.
    QString _shownName() const;

    WinLocalServerService& _server;
    TransferSessionRegistry& _registry;
    QPointer<HttpServerConnection> _connection;
    WinLocalServerService::SessionPtr _session;
    std::shared_ptr<TransferStorage> _storage;
    TransferFileInfo _entry;
    QString _decodedName;
    QString _storedName;
    QString _directory; // below the save folder, for a file of a tree
    QString _finalName;
    QString _reservedPath;
    PartFileWriter _part;
    std::unique_ptr<Timer> _rateTimer;
    qint64 _received = 0;
    qint64 _receivedAtWindowStart = 0;
    qint64 _bytesBefore = 0;
    qint64 _lastProgressMs = 0;
    bool _sentProgress = false;
    bool _inProgress = false;
    bool _partOpen = false;
    bool _paused = false;
    bool _stored = false;
    bool _done = false;
};

} // namespace lumadrop
