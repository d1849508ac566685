#pragma once

#include "core/FileSystemError.h"
#include "platform/PartFile.h"
#include "receive/WinLocalServerService.h"

#include <QObject>
#include <QPointer>

#include <openssl/evp.h>

#include <memory>

namespace lumadrop {

class HttpServerConnection;
class Timer;
class TransferStorage;

// Several small files of an accepted tree in one upload: the body is their bytes one after the other, in
// manifest order, so one request carries what would otherwise cost a round trip each. Every file still gets
// its own part file, its own size and SHA-256 check and its own final name; a file that fails its check is
// named in the answer, and the whole transfer is rolled back as for a single upload. Files this small are
// written and hashed on the event loop: each costs well under a millisecond.
class BatchReceiveUpload : public QObject {
    Q_OBJECT
public:
    // range: "<first>-<last>", manifest indexes, inclusive.
    static void start(WinLocalServerService& server, HttpServerConnection* connection, const QString& transferId,
                      const QByteArray& range);
    ~BatchReceiveUpload() override;

private:
    BatchReceiveUpload(WinLocalServerService& server, HttpServerConnection* connection);

    void _begin(const QString& transferId, const QByteArray& range);
    void _afterCapacity(std::optional<qint64> available);
    bool _onChunk(QByteArrayView chunk);
    void _onBodyEnd();
    void _onRateWindow();
    // Opens the part file of the current file; files of no bytes are stored at once.
    bool _openCurrent();
    bool _storeCurrent();
    void _finish(int status, const QByteArray& body, bool rollback);
    void _fail(const FileSystemError& error);
    void _discardPart();

    WinLocalServerService& _server;
    TransferSessionRegistry& _registry;
    QPointer<HttpServerConnection> _connection;
    WinLocalServerService::SessionPtr _session;
    std::shared_ptr<TransferStorage> _storage;
    std::unique_ptr<Timer> _rateTimer;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> _digest{nullptr, &EVP_MD_CTX_free};
    int _first = 0;
    int _last = -1;
    int _current = 0;
    qint64 _currentWritten = 0;
    qint64 _batchBytes = 0;
    qint64 _received = 0;
    qint64 _receivedAtWindowStart = 0;
    qint64 _lastProgressMs = 0;
    PartFile _part;
    QString _partName;
    QString _finalName;
    QString _reservedPath;
    bool _partOpen = false;
    bool _inProgress = false;
    bool _done = false;
};

} // namespace lumadrop
