/*
 * Uploads a list of files to one device over HTTPS, one request at a time, and reports through
 * callbacks. uploadFiles checks the whole list, opens the peer and starts _sendFile, which posts
 * one file or a batch of small ones. _onFileAnswer judges the reply and either sends the next file
 * or ends in _complete or _fail. The state of a running call lives in _upload, which exists from
 * the start of sending until one of those two releases it. Callbacks to the caller are queued, so
 * they run after that state has been updated.
 */
#include "send/WinFileTransferService.h"

#include "core/Clock.h"
#include "core/Json.h"
#include "core/Timer.h"
#include "core/UriEncoding.h"
#include "net/PinnedHttpsClient.h"
#include "protocol/LocalTransferStallWatchdog.h"
#include "send/FileUploadDevice.h"
#include "send/PeerAnswerReader.h"
#include "send/SendLimits.h"

#include <QFileInfo>
#include <QNetworkReply>

namespace lumadrop {

namespace {

const QString kBusy = QStringLiteral("Another transfer is already in progress.");
const QString kNoFingerprint = QStringLiteral("TLS fingerprint missing. Rediscover the device and try again.");
const QString kNoFiles = QStringLiteral("No files to send.");
const QString kInconsistent = QStringLiteral("The selected file list is inconsistent. Please re-select files.");
const QString kCancelled = QStringLiteral("Transfer cancelled.");
const QString kStalled = QStringLiteral("Transfer timed out because the receiver stopped responding.");
const QString kFileNotFound = QStringLiteral("File not found. Please choose the files again.");

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
QString couldNotRead(const QString& name) {
    return QStringLiteral("Could not read ") + quoted(name) + QStringLiteral(". Check file permissions.");
}
QString changedAfterSelection(const QString& name) {
    return quoted(name) + QStringLiteral(" changed after it was selected. Select it again.");
}

enum class FileCheck { Same, Missing, Different, Unreadable };

// Existence is tested first so that a vanished file is told apart from one that cannot be read; a
// directory counts as Unreadable. Only the size is compared, not the content.
FileCheck checkFile(const QString& path, qint64 expectedSize) {
    const QFileInfo info(path);
    if (!info.exists())
        return FileCheck::Missing;
    if (!info.isFile() || !info.isReadable())
        return FileCheck::Unreadable;
    return info.size() == expectedSize ? FileCheck::Same : FileCheck::Different;
}

} // namespace

// State of one uploadFiles call. The timers and the watchdog are owned here, so they go with it
// when _complete or _fail resets _upload; the body and the reply are only watched through
// QPointer.
struct WinFileTransferService::Upload {
    // Number of this call. Callbacks that may outlive the upload compare it with the current one,
    // so a late event of an earlier call cannot touch a newer upload.
    quint64 call = 0;
    QStringList names;
    QStringList paths;
    QList<qint64> sizes; // as measured before the first byte went out
    qint64 totalBytes = 0;
    qint64 bytesSent = 0;
    bool stalled = false;
    qint64 startedMs = 0;
    qint64 lastReportMs = 0;
    int index = 0;
    // A tree's files by their manifest indexes: runs of small files go as batches. Empty: one file a time.
    QList<int> manifestIndexes;
    int batchEnd = -1;      // the last file of the batch in flight (index when a single file)
    // The sum of the sizes from index to batchEnd; _onBodyChunk compares fileBytesRead with it to
    // notice that the whole body has been handed over.
    qint64 batchLength = 0; // its bytes
    Progress onProgress;
    Complete onComplete;
    Failed onError;
    std::unique_ptr<LocalTransferStallWatchdog> watchdog;
    std::unique_ptr<Timer> responseTimer;
    bool responseTimedOut = false;
    QPointer<FileUploadDevice> body;
    // Why the body ended early, read when the reply finishes: the body goes with the reply.
    FileUploadDevice::Problem bodyProblem = FileUploadDevice::Problem::None;
    QPointer<QNetworkReply> reply;
    qint64 fileBytesRead = 0;
    int problemFile = 0; // the file of a batch the body's problem is with
};

WinFileTransferService::WinFileTransferService(const TlsCertService& identity, Clock& clock,
                                               PeerCancelNotifier& cancels, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _peer(identity, clock, cancels) {}

WinFileTransferService::~WinFileTransferService() = default;

std::unique_ptr<WinFileTransferService>
WinFileTransferService::createSession(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels) {
    return std::make_unique<WinFileTransferService>(identity, clock, cancels);
}

QString WinFileTransferService::friendlyError(PeerErrorKind kind) {
    switch (kind) {
    case PeerErrorKind::TimedOut:
        return QStringLiteral("Transfer timed out. Check Wi-Fi connection.");
    case PeerErrorKind::Secure:
        return QStringLiteral("Secure connection failed. Rediscover the device and try again.");
    case PeerErrorKind::Unreachable:
        return QStringLiteral("Network unreachable. Check Wi-Fi.");
    case PeerErrorKind::Refused:
    case PeerErrorKind::Other:
        break;
    }
    return QStringLiteral("Could not send files. Check both devices are still connected.");
}

// Groups the kinds exactly as friendlyError does, so the failure kind and the English message
// agree; change both together.
WinSendFailure WinFileTransferService::failureOf(PeerErrorKind kind) {
    switch (kind) {
    case PeerErrorKind::TimedOut:
        return WinSendFailure::TimedOut;
    case PeerErrorKind::Secure:
        return WinSendFailure::SecureFailed;
    case PeerErrorKind::Unreachable:
        return WinSendFailure::Network;
    case PeerErrorKind::Refused:
    case PeerErrorKind::Other:
        break;
    }
    return WinSendFailure::NotReachable;
}

// Runs the callback from the event loop instead of inside the current call. A caller may therefore
// start a new upload from its error or completion callback, because _busy and _upload are cleared
// by then. Qt drops the queued call if this object is destroyed first.
void WinFileTransferService::_post(std::function<void()> callback) {
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

void WinFileTransferService::uploadFiles(const LocalDevice& device, const QString& transferId, const QStringList& names,
                                         const QStringList& paths, const QList<qint64>& sizes, Progress onProgress,
                                         Complete onComplete, Failed onError, const QList<int>& manifestIndexes) {
    // Captures its own copy of onError and leaves _busy and _upload alone, so a refused call
    // changes nothing in an upload that is already running.
    const auto refuse = [this, onError](WinSendFailure kind, const QString& message) {
        _post([onError, error = SendError{kind, message}] { onError(error); });
    };
    // Must come before _cancelled is cleared: otherwise a second call during an upload would erase
    // the cancellation of the first.
    if (_busy)
        return refuse(WinSendFailure::Other, kBusy);
    _cancelled = false;
    if (!device.fingerprint || device.fingerprint->isEmpty())
        return refuse(WinSendFailure::StillConnecting, kNoFingerprint);
    if (paths.isEmpty())
        return refuse(WinSendFailure::FileChanged, kNoFiles);
    if (names.size() != paths.size() || sizes.size() != paths.size())
        return refuse(WinSendFailure::FileChanged, kInconsistent);

    // Filled as a local object and moved to _upload only after every file has passed, so a refusal
    // halfway through the list leaves no partial state behind.
    auto upload = std::make_unique<Upload>();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        switch (checkFile(paths[i], sizes[i])) {
        case FileCheck::Missing:
            return refuse(WinSendFailure::FileChanged, QStringLiteral("File not found: ") + quoted(names[i]) +
                                                           QStringLiteral(". Please re-select files."));
        case FileCheck::Different:
            return refuse(WinSendFailure::FileChanged,
                          quoted(names[i]) + QStringLiteral(" changed. Please re-select it."));
        case FileCheck::Unreadable:
            return refuse(WinSendFailure::FileChanged, couldNotRead(names[i]));
        case FileCheck::Same:
            break;
        }
        upload->sizes.append(sizes[i]);
        upload->totalBytes += sizes[i];
    }
    upload->call = ++_calls;
    // Batches need one manifest index per file. A list of another length is ignored, and each file
    // then goes in its own request.
    if (manifestIndexes.size() == names.size())
        upload->manifestIndexes = manifestIndexes;
    upload->names = names;
    upload->paths = paths;
    upload->onProgress = std::move(onProgress);
    upload->onComplete = std::move(onComplete);
    upload->onError = std::move(onError);

    _peer.open(device, transferId, SendLimits::kUploadConnectTimeout);
    // Set before _sendFile, which can fail at once and clear it again through _fail; setting it
    // afterwards would leave the service busy for good.
    _busy = true;
    upload->startedMs = _clock.monotonicNowMs();
    upload->lastReportMs = upload->startedMs;
    _upload = std::move(upload);
    _sendFile(0);
}

// Returns the last file that can share a request with the one at index. With manifest indexes 4,
// 5, 7 and small files, a call for position 0 stops at position 2, because 7 does not follow 5,
// and returns 1.
int WinFileTransferService::_batchEnd(int index) const {
    const Upload& upload = *_upload;
    if (upload.manifestIndexes.isEmpty())
        return index;
    // Consecutive manifest entries, each small, within the batch's bounds.
    int end = index;
    qint64 bytes = 0;
    while (end < upload.names.size() && end - index < SendLimits::kMaxBatchFiles &&
           upload.sizes[end] <= SendLimits::kMaxBatchFileBytes &&
           bytes + upload.sizes[end] <= SendLimits::kMaxBatchBytes &&
           (end == index || upload.manifestIndexes[end] == upload.manifestIndexes[end - 1] + 1)) {
        bytes += upload.sizes[end];
        ++end;
    }
    // If the first file is itself too large for a batch, the loop never advances and end - 1 would
    // lie before index; the maximum turns that into a single-file request.
    return std::max(index, end - 1);
}

// Sends the files from index to _batchEnd(index) as one request. _fail destroys the Upload that
// the local reference points to, so each failure here must return immediately.
void WinFileTransferService::_sendFile(int index) {
    Upload& upload = *_upload;
    upload.index = index;
    PinnedHttpsClient* client = _peer.client();
    if (_cancelled || !client)
        return _fail(WinSendFailure::Other, kCancelled);
    const int end = _batchEnd(index);
    upload.batchEnd = end;
    upload.batchLength = 0;
    QList<FileUploadDevice::Part> parts;
    for (int i = index; i <= end; ++i) {
        // A batch's body checks each file as it reads it (there, missing, its size unchanged), which is all
        // this would: for many small files the second look costs more than their bytes.
        switch (end > index ? FileCheck::Same : checkFile(upload.paths[i], upload.sizes[i])) {
        case FileCheck::Missing:
        case FileCheck::Different:
            return _fail(WinSendFailure::FileChanged, changedAfterSelection(upload.names[i]));
        case FileCheck::Unreadable:
            return _fail(WinSendFailure::FileChanged, couldNotRead(upload.names[i]));
        case FileCheck::Same:
            break;
        }
        // Adds up the expected sizes, which give the length of the request; the parts keep the
        // same order as the files, so a part number can be mapped back to a file.
        upload.batchLength += upload.sizes[i];
        parts.append({upload.paths[i], upload.sizes[i]});
    }
    const QString& name = upload.names[index];
    const qint64 length = upload.batchLength;

    const QString transfer = QString::fromLatin1(UriEncoding::encodeComponent(*_peer.transferId()));
    // Several small files go as one body that the receiver cuts by the manifest's sizes.
    const QUrl url = end > index ? _peer.url(QStringLiteral("/transfer/batch/%1/%2-%3")
                                                 .arg(transfer)
                                                 .arg(upload.manifestIndexes[index])
                                                 .arg(upload.manifestIndexes[end]))
                                 : _peer.url(QStringLiteral("/transfer/send/") + transfer + QLatin1Char('/') +
                                             QString::fromLatin1(UriEncoding::encodeComponent(name)));
    upload.watchdog = std::make_unique<LocalTransferStallWatchdog>(_clock, SendLimits::kStallTimeout, [this] {
        // Recorded before the connection is closed, so that _onFileAnswer can report a stalled
        // receiver rather than a plain network error. The watchdog belongs to _upload, so no call
        // number is needed here.
        _upload->stalled = true;
        if (PinnedHttpsClient* stalledClient = _peer.client())
            stalledClient->close();
    });
    upload.fileBytesRead = 0;
    upload.responseTimedOut = false;
    upload.responseTimer = _clock.createTimer();
    upload.responseTimer->setSingleShot(true);
    connect(upload.responseTimer.get(), &Timer::timeout, this, [this] {
        // Marks the abort as a timeout of our own; _onFileAnswer checks this flag before it looks
        // at the reply's error kind.
        _upload->responseTimedOut = true;
        if (_upload->reply)
            _upload->reply->abort();
    });
    QNetworkReply* reply = nullptr;
    // An empty file has no body to read, so no chunk would ever start responseTimer; the client's
    // own response timeout covers the wait instead.
    if (length == 0) {
        client->setResponseTimeout(SendLimits::kUploadResponseTimeout);
        reply = client->post(url, QByteArray(), QByteArrayLiteral("application/octet-stream"));
    } else {
        // A streamed body reports its progress against what was read so far, not against its length:
        // the wait for the answer is timed here, from the moment the last byte was handed over.
        client->setResponseTimeout(std::chrono::milliseconds(0));
        // The body belongs to the reply and may still be read after this service or this upload is
        // gone, hence both the guarded pointer and the call number.
        QPointer<WinFileTransferService> self(this);
        auto* body =
            new FileUploadDevice(parts, SendLimits::kUploadChunkBytes, [self, call = upload.call](qint64 chunk) {
                if (self && self->_upload && self->_upload->call == call)
                    self->_onBodyChunk(chunk);
            });
        // No reply owns the body yet, so it is deleted by hand, after the reason has been read
        // from it.
        if (!body->open(QIODevice::ReadOnly)) {
            const bool missing = body->fileMissing();
            delete body;
            return _fail(WinSendFailure::FileChanged, missing ? changedAfterSelection(name) : couldNotRead(name));
        }
        upload.body = body;
        reply = client->post(url, body, length);
        // The reply reads the body until it finishes; the body goes with it.
        body->setParent(reply);
        // Once the answer's headers are in, this timer has done its work; the rest of the answer
        // is limited by the body timeout given to PeerAnswerReader.
        connect(reply, &QNetworkReply::metaDataChanged, upload.responseTimer.get(), &Timer::stop);
        // Qt runs the slots of a signal in the order they were connected. Keep this ahead of
        // PeerAnswerReader::read, because _onFileAnswer needs the problem to be stored already.
        connect(reply, &QNetworkReply::finished, this, [this, body, call = upload.call] {
            if (_upload && _upload->call == call) {
                _upload->bodyProblem = body->problem();
                // The body counts parts from 0 within its request: part 3 of a batch that starts
                // at file 10 is file 13.
                _upload->problemFile = _upload->index + body->problemPart();
            }
        });
    }
    upload.reply = reply;
    // Armed before the first chunk, so a receiver that takes no data at all is noticed too. For an
    // empty file it is stopped again at once, since no chunk will come to keep it quiet.
    upload.watchdog->arm();
    if (length == 0)
        upload.watchdog->stop();
    PeerAnswerReader::read(reply, _clock, SendLimits::kMaxAnswerBytes, SendLimits::kUploadAnswerBodyTimeout, this,
                           [this, call = upload.call](const PeerAnswer& answer) {
                               if (_upload && _upload->call == call)
                                   _onFileAnswer(answer);
                           });
}

// Called by the body for each chunk it hands over. The bytes counted here have been read for
// sending, which does not mean that the receiver has confirmed them.
void WinFileTransferService::_onBodyChunk(qint64 length) {
    Upload& upload = *_upload;
    if (upload.watchdog)
        upload.watchdog->activity();
    upload.bytesSent += length;
    upload.fileBytesRead += length;
    if (upload.fileBytesRead >= upload.batchLength) {
        // The whole body is handed over: from here the answer's own time limits apply.
        upload.watchdog->stop();
        upload.responseTimer->start(SendLimits::kUploadResponseTimeout);
    }
    const qint64 now = _clock.monotonicNowMs();
    // Limits progress reports to one per kProgressInterval. The last chunk may go unreported;
    // _complete sends the closing report in any case.
    if (now - upload.lastReportMs >= SendLimits::kProgressInterval.count()) {
        upload.lastReportMs = now;
        const double progress = upload.totalBytes > 0 ? double(upload.bytesSent) / double(upload.totalBytes) : 0.0;
        _report(progress, upload.bytesSent, upload.index, upload.names[upload.index]);
    }
}

// Everything the callback needs is copied into the closure, because _upload may already be
// released when the queued call runs.
void WinFileTransferService::_report(double progress, qint64 bytesSent, int fileIndex, const QString& fileName) {
    const Upload& upload = *_upload;
    if (!upload.onProgress)
        return;
    _post([onProgress = upload.onProgress, progress, bytesSent, total = upload.totalBytes, speed = _averageSpeed(),
           fileIndex, files = int(upload.names.size()),
           fileName] { onProgress(progress, bytesSent, total, speed, fileIndex, files, fileName); });
}

// Averages over the whole call, waits for answers between files included. 10 MiB after 4000 ms
// gives 2.5. The check for elapsed time avoids a division by zero in the first millisecond.
double WinFileTransferService::_averageSpeed() const {
    const qint64 elapsedMs = _clock.monotonicNowMs() - _upload->startedMs;
    if (elapsedMs <= 0)
        return 0.0;
    return double(_upload->bytesSent) / (double(elapsedMs) / 1000.0) / SendLimits::kBytesPerMebibyte;
}

// Ends one request: first drops its timers and pointers, then decides between the next file,
// completion and failure. An exchange that brought no answer is handled first, then status 200,
// then error statuses.
void WinFileTransferService::_onFileAnswer(const PeerAnswer& answer) {
    Upload& upload = *_upload;
    // Taken and cleared in one step, so a problem of this request cannot be blamed on the next
    // one.
    const FileUploadDevice::Problem bodyProblem = std::exchange(upload.bodyProblem, FileUploadDevice::Problem::None);
    upload.watchdog.reset();
    upload.responseTimer.reset();
    upload.body = nullptr;
    upload.reply = nullptr;
    // problemFile can still hold a position from an earlier request, because an empty file has no
    // body to update it. Clamping 0 to the range 5 to 5 names file 5.
    QString name = upload.names[std::clamp(upload.problemFile, upload.index, upload.batchEnd)];
    const QString deviceName = _peer.device() ? _peer.device()->name : QString();

    if (!answer.answered()) {
        // The order matters: a cancellation, a stall and a response timeout all end the request
        // from this side and would look like network errors further down, so their flags are
        // checked before the body's problem and the error kind.
        if (_cancelled)
            return _fail(WinSendFailure::Other, kCancelled);
        if (upload.stalled)
            return _fail(WinSendFailure::ReceiverStopped, kStalled);
        if (upload.responseTimedOut)
            return _fail(WinSendFailure::TimedOut, friendlyError(PeerErrorKind::TimedOut));
        // The file, not the network, ended the body: it is not the file that was picked any more.
        switch (bodyProblem) {
        case FileUploadDevice::Problem::Missing:
            return _fail(WinSendFailure::FileChanged, kFileNotFound);
        case FileUploadDevice::Problem::Changed:
            return _fail(WinSendFailure::FileChanged, changedAfterSelection(name));
        case FileUploadDevice::Problem::Unreadable:
            return _fail(WinSendFailure::FileChanged, couldNotRead(name));
        case FileUploadDevice::Problem::None:
            break;
        }
        return _fail(failureOf(answer.errorKind()), friendlyError(answer.errorKind()));
    }
    const Result<Json> parsed =
        JsonParser::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())));
    // Stays null when the body is not valid JSON or not an object; the status alone then decides,
    // and a 200 without a readable body counts as success.
    const Json* object = parsed && parsed->is_object() ? &parsed.value() : nullptr;
    if (answer.status == 200) {
        // A receiver can answer 200 and still report that it cancelled, so this has to be checked
        // before the next file is sent.
        if (object && object->contains("cancelled") && (*object)["cancelled"] == Json(true))
            return _fail(WinSendFailure::CancelledByDevice,
                         QStringLiteral("Cancelled by ") + deviceName + QLatin1Char('.'));
        // Continues after the whole batch, not after index: a batch of files 3 to 7 is followed by
        // file 8.
        if (upload.batchEnd + 1 < upload.names.size())
            return _sendFile(upload.batchEnd + 1);
        return _complete();
    }
    // A batch names the file a check failed for.
    if (object && upload.batchEnd > upload.index && object->contains("path") && (*object)["path"].is_string())
        name = QString::fromStdString((*object)["path"].get<std::string>());
    if (object && object->contains("error") && (*object)["error"] == Json("insufficient_storage"))
        return _fail(WinSendFailure::StorageFull, deviceName + QStringLiteral(" does not have enough free storage."));
    if (object && object->contains("error") && (*object)["error"] == Json("file_receive_failed"))
        return _fail(WinSendFailure::ReceiverCannotSave, deviceName +
                                                             QStringLiteral(" cannot write to its save folder (") +
                                                             quoted(name) + QStringLiteral(")."));
    _fail(WinSendFailure::Other,
          QStringLiteral("Device returned error (%1) for ").arg(answer.status) + quoted(name) + QLatin1Char('.'));
}

void WinFileTransferService::_complete() {
    Upload& upload = *_upload;
    // Set before _averageSpeed is called below, which divides this value by the elapsed time.
    upload.bytesSent = upload.totalBytes;
    const int files = int(upload.names.size());
    // Queued ahead of onComplete, so the caller sees full progress first. The literal 1.0 also
    // gives an upload of only empty files a full bar, where the ratio in _onBodyChunk would have
    // no total to divide by. names has a last entry because uploadFiles refuses empty lists.
    if (upload.onProgress)
        _post([onProgress = upload.onProgress, total = upload.totalBytes, speed = _averageSpeed(), files,
               name = upload.names.last()] { onProgress(1.0, total, total, speed, files - 1, files, name); });
    _post(std::move(upload.onComplete));
    _busy = false;
    _peer.reset();
    _upload.reset();
}

// Queues the error, then frees the service for a new call. References into _upload are invalid
// once this returns.
void WinFileTransferService::_fail(WinSendFailure kind, const QString& message) {
    _post([onError = std::move(_upload->onError), error = SendError{kind, message}] { onError(error); });
    _busy = false;
    _peer.reset();
    _upload.reset();
}

void WinFileTransferService::cancel() {
    // Set even when idle, where it has no effect because the next accepted uploadFiles call clears
    // it. During an upload the state is not released here: _onFileAnswer or _sendFile sees the
    // flag and reports the cancellation through _fail.
    _cancelled = true;
    if (!_busy)
        return;
    // Tells the receiver, and aborts the file in flight.
    _peer.cancel();
}

} // namespace lumadrop
