#include "receive/WinReceiveNotifier.h"

#include "core/Clock.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinLocalServerService.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

using Phase = WinReceivePhase;
using Fields = WinReceiveState::Fields;

WinReceiveNotifier::WinReceiveNotifier(WinLocalServerService& server, KnownDevicesService& knownDevices,
                                       const PreferencesStore& preferences, Clock& clock, QObject* parent)
    : QObject(parent)
    , _server(server)
    , _knownDevices(knownDevices)
    , _preferences(preferences)
    , _clock(clock)
    , _countdown(clock.createTimer()) {
    connect(_countdown.get(), &Timer::timeout, this, &WinReceiveNotifier::_onTick);
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::receiveProgress, this, &WinReceiveNotifier::_onProgress));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::transferComplete, this, &WinReceiveNotifier::_onComplete));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::transferCancelled, this, &WinReceiveNotifier::_onCancelled));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::remoteCancel, this, &WinReceiveNotifier::_onRemoteCancel));
    // Last: it replays requests that arrived before this holder existed.
    _subscriptions.push_back(
        _server.subscribeTransferRequests(this, [this](const IncomingRequestPtr& request) { _onRequest(request); }));
}

WinReceiveNotifier::~WinReceiveNotifier() { dispose(); }

void WinReceiveNotifier::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    _countdown->stop();
    for (const QMetaObject::Connection& subscription : _subscriptions)
        disconnect(subscription);
    _subscriptions.clear();
}

bool WinReceiveNotifier::_canTakeRequest() const {
    return _state.phase() == Phase::idle || _state.phase() == Phase::done;
}

bool WinReceiveNotifier::_isAutoAccepted(const WinIncomingTransferRequest& request) const {
    if (request.senderFingerprint.isEmpty())
        return false;
    if (!_preferences.getBool(QString::fromLatin1(WinAutoAcceptNotifier::kPreferenceKey)).value_or(false))
        return false;
    return _knownDevices.contains(knownDeviceEntry(request.senderName, request.senderFingerprint));
}

void WinReceiveNotifier::_onRequest(const IncomingRequestPtr& request) {
    // Not taken: it stays pending at the server, unseen, until its sender gives up or it expires.
    if (_disposed || !request || !_canTakeRequest() || _checking)
        return;
    _checking = true;
    const bool autoAccepted = _isAutoAccepted(*request);
    _checking = false;
    if (_disposed || !_canTakeRequest())
        return;

    _countdown->stop();
    _stopStopwatch();
    Fields fields;
    fields.phase = Phase::pendingRequest;
    fields.request = request;
    fields.isFolder = request->transferKind == QStringLiteral("folder");
    const WinReceiveState pending(std::move(fields));
    if (autoAccepted) {
        // Watchers see the request go straight to its session: no prompt, no arrival alert.
        const WinReceiveState previous = std::exchange(_state, pending);
        _acceptShown(false, previous);
        return;
    }
    _startAcceptanceWindow();
    _publish(pending);
}

void WinReceiveNotifier::_startAcceptanceWindow() {
    _countdown->stop();
    _countdown->start(ReceiveStateLimits::kCountdownTick);
}

void WinReceiveNotifier::_onTick() {
    if (_disposed || _state.phase() != Phase::pendingRequest) {
        _countdown->stop();
        return;
    }
    const int secondsLeft = _state.secondsLeft() - 1;
    if (secondsLeft > 0) {
        _publish(_state.copyWith(secondsLeft));
        return;
    }
    _countdown->stop();
    decline();
}

void WinReceiveNotifier::accept(bool rememberDevice) {
    if (!_state.request() || _state.phase() != Phase::pendingRequest)
        return;
    _acceptShown(rememberDevice, _state);
}

void WinReceiveNotifier::_acceptShown(bool rememberDevice, const WinReceiveState& previous) {
    const IncomingRequestPtr request = _state.request();
    _countdown->stop();
    request->accept();
    if (rememberDevice && !request->senderFingerprint.isEmpty()) {
        // Failing to remember must not hold up the transfer.
        _knownDevices.add(knownDeviceEntry(request->senderName, request->senderFingerprint));
    }
    const bool opened = _server.registerAcceptedTransfer(request);
    if (opened)
        _restartStopwatch();
    Fields next;
    next.phase = opened ? Phase::receiving : Phase::done;
    next.request = request;
    next.totalBytes = request->totalSize();
    next.fileCount = int(request->files.size());
    next.currentFileName = request->files.isEmpty() ? QString() : request->files.first().name;
    if (!opened)
        next.note = WinReceiveNote::tooManyTransfers;
    next.isFolder = _state.isFolder();
    _publish(previous, WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::decline() {
    const IncomingRequestPtr request = _state.request();
    if (!request)
        return;
    _countdown->stop();
    request->decline();
    _server.cancelActiveTransfer(request->transferId);
    _stopStopwatch();
    Fields next;
    next.phase = Phase::done;
    next.request = request;
    next.progress = _state.progress();
    next.bytesReceived = _state.bytesReceived();
    next.totalBytes = _state.totalBytes() < 1 ? request->totalSize() : _state.totalBytes();
    next.fileCount = _state.fileCount() < 1 ? int(request->files.size()) : _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::declined;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::cancel() {
    const IncomingRequestPtr request = _state.request();
    if (!request || _state.phase() != Phase::receiving)
        return;
    _countdown->stop();
    request->decline();
    _server.cancelActiveTransfer(request->transferId);
    _stopStopwatch();
    Fields next;
    next.phase = Phase::done;
    next.request = request;
    next.progress = _state.progress();
    next.bytesReceived = _state.bytesReceived();
    next.totalBytes = _state.totalBytes();
    next.speedMBps = _state.speedMBps();
    next.fileIndex = _state.fileIndex();
    next.fileCount = _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::cancelled;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::reset() {
    _countdown->stop();
    _stopStopwatch();
    _publish(WinReceiveState());
}

bool WinReceiveNotifier::_isShown(const QString& transferId) const {
    return _state.request() && _state.request()->transferId == transferId;
}

void WinReceiveNotifier::_onProgress(const ReceiveProgress& event) {
    if (_disposed || _state.phase() != Phase::receiving || !_isShown(event.transferId))
        return;
    const double seconds = double(_stopwatchReading().count()) / 1000.0;
    const double bytesPerSecond = seconds > 0 ? double(event.bytesReceived) / seconds : 0.0;
    Fields next;
    next.phase = Phase::receiving;
    next.request = _state.request();
    next.progress = event.totalBytes < 1 ? 0.0 : double(event.bytesReceived) / double(event.totalBytes);
    next.bytesReceived = event.bytesReceived;
    next.totalBytes = event.totalBytes;
    next.speedMBps = bytesPerSecond / ReceiveStateLimits::kBytesPerMebibyte;
    next.fileIndex = event.fileIndex;
    next.fileCount = event.fileCount;
    next.currentFileName = event.fileName;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::_onComplete(const TransferCompleteEvent& event) {
    if (_disposed || !_isShown(event.transferId))
        return;
    _stopStopwatch();
    const qsizetype count = event.files.size();
    WinReceiveNote note = WinReceiveNote::filesReceived;
    if (count == 1 && event.files.first().type == QStringLiteral("text/plain"))
        note = WinReceiveNote::textReceived;
    else if (_state.isFolder())
        note = WinReceiveNote::folderReceived;
    else if (count < 2)
        note = WinReceiveNote::fileReceived;
    Fields next;
    next.phase = Phase::done;
    next.request = _state.request();
    next.progress = 1.0;
    next.bytesReceived = event.totalBytes;
    next.totalBytes = event.totalBytes;
    next.fileIndex = count > 0 ? int(count) - 1 : 0;
    next.fileCount = int(count);
    next.currentFileName = count > 0 ? event.files.last().name : QString();
    next.succeeded = true;
    next.note = note;
    if (!event.savedPaths.isEmpty())
        next.savedPath = event.savedPaths.first();
    next.isFolder = _state.isFolder();
    next.elapsed = _stopwatchReading();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::_onCancelled(const TransferCancelledEvent& event) {
    if (_disposed || !_isShown(event.transferId))
        return;
    _stopStopwatch();
    if (_state.phase() != Phase::pendingRequest && _state.phase() != Phase::receiving)
        return;
    Fields next;
    next.phase = Phase::done;
    next.request = _state.request();
    next.progress = _state.progress();
    next.bytesReceived = _state.bytesReceived();
    next.totalBytes = _state.totalBytes();
    next.speedMBps = _state.speedMBps();
    next.fileIndex = _state.fileIndex();
    next.fileCount = _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::cancelledBySender;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::_onRemoteCancel(const QString& transferId) {
    if (_disposed || _state.phase() != Phase::pendingRequest || !_isShown(transferId))
        return;
    Fields next;
    next.phase = Phase::done;
    next.request = _state.request();
    next.totalBytes = _state.totalBytes();
    next.fileCount = _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::cancelledBySender;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::_publish(WinReceiveState previous, WinReceiveState next) {
    _state = std::move(next);
    if (previous == _state)
        return;
    // A copy: a watcher may answer from inside the signal and replace _state meanwhile.
    const WinReceiveState after = _state;
    Q_EMIT changed(previous, after);
}

void WinReceiveNotifier::_restartStopwatch() {
    _stopwatchAccumulatedMs = 0;
    _stopwatchStartedMs = _clock.monotonicNowMs();
}

void WinReceiveNotifier::_stopStopwatch() {
    if (!_stopwatchStartedMs)
        return;
    _stopwatchAccumulatedMs += _clock.monotonicNowMs() - *_stopwatchStartedMs;
    _stopwatchStartedMs.reset();
}

std::chrono::milliseconds WinReceiveNotifier::_stopwatchReading() const {
    const qint64 running = _stopwatchStartedMs ? _clock.monotonicNowMs() - *_stopwatchStartedMs : 0;
    return std::chrono::milliseconds(_stopwatchAccumulatedMs + running);
}

} // namespace lumadrop
