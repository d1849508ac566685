#pragma once

#include "identity/LocalDevice.h"
#include "send/PeerConnection.h"
#include "send/PeerErrorKind.h"
#include "send/SendError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumadrop {

class Clock;
class PeerCancelNotifier;
class FileUploadDevice;
class LocalTransferStallWatchdog;
class TlsCertService;
struct PeerAnswer;

// Uploads the files of an accepted transfer to one device, one after the other over one kept-alive
// pinned connection, streamed from disk as the connection drains.
class WinFileTransferService : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double progress, qint64 bytesSent, qint64 totalBytes, double speedMBps,
                                        int fileIndex, int totalFiles, const QString& fileName)>;
    using Complete = std::function<void()>;
    using Failed = std::function<void(const SendError& error)>;

    WinFileTransferService(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels,
                           QObject* parent = nullptr);
    ~WinFileTransferService() override;

    static std::unique_ptr<WinFileTransferService> createSession(const TlsCertService& identity, Clock& clock,
                                                                 PeerCancelNotifier& cancels);

    // names, paths and sizes are parallel: the manifest names, the local files and their sizes when
    // picked. Exactly one of onComplete and onError runs, later; every callback arrives from the event
    // loop, never from inside this call.
    // manifestIndexes: a tree's files, by their places in its manifest; runs of small files then go as one
    // batch each. Without them, every file is one upload.
    void uploadFiles(const LocalDevice& device, const QString& transferId, const QStringList& names,
                     const QStringList& paths, const QList<qint64>& sizes, Progress onProgress, Complete onComplete,
                     Failed onError, const QList<int>& manifestIndexes = {});
    // Stops the upload and tells the receiver.
    void cancel();

    bool isBusy() const { return _busy; }

    static QString friendlyError(PeerErrorKind kind);
    // The failure kind of friendlyError(kind).
    static WinSendFailure failureOf(PeerErrorKind kind);

private:
    struct Upload;

    void _sendFile(int index);
    // The last file of the batch that starts at index (index itself when it goes alone).
    int _batchEnd(int index) const;
    void _onBodyChunk(qint64 length);
    void _onFileAnswer(const PeerAnswer& answer);
    void _report(double progress, qint64 bytesSent, int fileIndex, const QString& fileName);
    double _averageSpeed() const;
    void _complete();
    void _fail(WinSendFailure kind, const QString& message);
    void _post(std::function<void()> callback);

    Clock& _clock;
    bool _cancelled = false;
    bool _busy = false;
    quint64 _calls = 0;
    PeerConnection _peer;
    std::unique_ptr<Upload> _upload;
};

} // namespace lumadrop
