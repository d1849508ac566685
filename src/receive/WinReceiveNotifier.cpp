/*
 * Turns the server's transfer events and the user's choices into a single published receive state,
 * for one transfer at a time. The first watch() connects to the server and the last unwatch()
 * disconnects. A request moves the state to PendingRequest with a countdown running, then to
 * Receiving once accepted and registered, and to Done when it completes, fails, is declined or is
 * cancelled. _request holds the request being handled while _state holds what is shown, and event
 * handlers match the transfer identifier in _state before acting. A stopwatch started on
 * acceptance supplies speed and elapsed time.
 */
#include "receive/WinReceiveNotifier.h"

#include "core/Clock.h"
#include "core/StatePublisher.h"
#include "receive/KnownDevicesService.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinLocalServerService.h"
#include "storage/PreferencesStore.h"

#include <QDir>
#include <QFileInfo>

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
}

WinReceiveNotifier::~WinReceiveNotifier() { dispose(); }

// Calls are counted, and only the one that raises the count from 0 to 1 subscribes. After
// dispose() the short-circuit leaves the count alone, so a late watch() has no effect.
void WinReceiveNotifier::watch() {
    if (_disposed || _watchers++ > 0)
        return;
    _follow();
}

// The zero test comes first so that a surplus call cannot drive the count negative. With two
// watchers, the first unwatch() takes the count to 1 and returns; the second reaches 0 and
// disconnects.
void WinReceiveNotifier::unwatch() {
    if (_watchers == 0 || --_watchers > 0)
        return;
    _unfollow();
}

// Final and repeatable: the destructor calls it again after an explicit call. The flag is set
// before disconnecting, and the event handlers and the tick test it first.
void WinReceiveNotifier::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    _watchers = 0;
    _unfollow();
}

void WinReceiveNotifier::_follow() {
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::receiveProgress, this, &WinReceiveNotifier::_onProgress));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::transferComplete, this, &WinReceiveNotifier::_onComplete));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::transferCancelled, this, &WinReceiveNotifier::_onCancelled));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::remoteCancel, this, &WinReceiveNotifier::_onRemoteCancel));
    _subscriptions.push_back(
        connect(&_server, &WinLocalServerService::transferFailed, this, &WinReceiveNotifier::_onFailed));
    // Last: it replays requests that arrived before the first watch.
    _subscriptions.push_back(
        _server.subscribeTransferRequests(this, [this](const IncomingRequestPtr& request) { _onRequest(request); }));
}

// Each connection is kept and cut individually because this object outlives it: a later watch()
// runs _follow() again, and leftover connections would deliver events twice. _state and _request
// are left as they are.
void WinReceiveNotifier::_unfollow() {
    _countdown->stop();
    for (const QMetaObject::Connection& subscription : _subscriptions)
        disconnect(subscription);
    _subscriptions.clear();
}

bool WinReceiveNotifier::_canTakeRequest() const {
    return _state.phase() == Phase::Idle || _state.phase() == Phase::Done;
}

// Needs all three: a fingerprint, the preference switched on (unset counts as off), and a
// known-device entry for this name and fingerprint. A sender without a fingerprint always gets the
// prompt.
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
    // Guards against re-entry: a request delivered while the lookup runs is turned away. The
    // conditions are then tested again, since the state may have changed or the object been
    // disposed of during the lookup.
    _checking = true;
    const bool autoAccepted = _isAutoAccepted(*request);
    _checking = false;
    if (_disposed || !_canTakeRequest())
        return;

    _countdown->stop();
    _stopStopwatch();
    Fields fields;
    fields.phase = Phase::PendingRequest;
    fields.request = IncomingRequestInfo::of(*request);
    fields.isFolder = request->transferKind == QStringLiteral("folder");
    // Looked up once on arrival, so the prompt shows the folders that existed at that moment.
    fields.existingFolders = _existingFolders(*fields.request);
    fields.intoExisting = request->intoExisting;
    const WinReceiveState pending(std::move(fields));
    _request = request;
    if (autoAccepted) {
        // Watchers see the request go straight to its session: no prompt, no arrival alert.
        const WinReceiveState previous = std::exchange(_state, pending);
        // _state already holds the pending request here, because _acceptShown() copies the request
        // and folder flag from it. The state from before the request is passed along as the one
        // watchers last saw.
        _acceptShown(false, previous);
        return;
    }
    // Started before publishing, so a watcher that accepts or declines in direct response stops a
    // running countdown instead of having one started after its answer.
    _startAcceptanceWindow();
    _publish(pending);
}

void WinReceiveNotifier::_startAcceptanceWindow() {
    _countdown->stop();
    _countdown->start(ReceiveStateLimits::kCountdownTick);
}

// Counts down in the published state itself. With 2 seconds left a tick publishes 1; the next
// computes 0 and declines without publishing 0. The phase test also ends the countdown after paths
// that leave PendingRequest without stopping it, such as _onRemoteCancel().
void WinReceiveNotifier::_onTick() {
    if (_disposed || _state.phase() != Phase::PendingRequest) {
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

// Returns the request's roots that are already directories in the current save folder. A plain
// file of the same name does not count, and with no save folder the list is empty.
QStringList WinReceiveNotifier::_existingFolders(const IncomingRequestInfo& request) const {
    QStringList existing;
    const std::optional<QString> folder = _server.saveDirectory().current();
    if (!folder)
        return existing;
    for (const QString& root : request.roots) {
        if (QFileInfo(QDir(*folder).filePath(root)).isDir())
            existing.append(root);
    }
    return existing;
}

// Changes the choice both in the request and in the published state, which must agree. Only
// possible while the request is pending; setting the same value again publishes nothing.
void WinReceiveNotifier::setIntoExisting(bool into) {
    if (!_request || _state.phase() != Phase::PendingRequest || _state.intoExisting() == into)
        return;
    _request->intoExisting = into;
    Fields next = _state.fields();
    next.intoExisting = into;
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::accept(bool rememberDevice) {
    if (!_request || _state.phase() != Phase::PendingRequest)
        return;
    _acceptShown(rememberDevice, _state);
}

void WinReceiveNotifier::_acceptShown(bool rememberDevice, const WinReceiveState& previous) {
    // A handle of its own, so that a reset() triggered by one of the calls below does not leave
    // this method without a request.
    const IncomingRequestPtr request = _request;
    _countdown->stop();
    request->accept();
    if (rememberDevice && !request->senderFingerprint.isEmpty()) {
        // Failing to remember must not hold up the transfer.
        _knownDevices.add(knownDeviceEntry(request->senderName, request->senderFingerprint));
    }
    // The request is marked accepted before it is registered. If registration is refused, the
    // state goes straight to Done with TooManyTransfers and the stopwatch is not restarted.
    const bool opened = _server.registerAcceptedTransfer(request);
    if (opened)
        _restartStopwatch();
    Fields next;
    next.phase = opened ? Phase::Receiving : Phase::Done;
    next.request = _state.request();
    next.totalBytes = request->totalSize();
    next.fileCount = int(request->fileCount());
    next.currentFileName = request->files.isEmpty() ? QString() : request->files.first().name;
    if (!opened)
        next.note = WinReceiveNote::TooManyTransfers;
    next.isFolder = _state.isFolder();
    _publish(previous, WinReceiveState(std::move(next)));
}

// Serves both the user's refusal and the expired countdown. The request is given its answer first,
// then the server is told to drop the transfer.
void WinReceiveNotifier::decline() {
    const IncomingRequestPtr request = _request;
    if (!request)
        return;
    _countdown->stop();
    request->decline();
    _server.cancelActiveTransfer(request->transferId);
    _stopStopwatch();
    Fields next;
    next.phase = Phase::Done;
    next.request = _state.request();
    next.progress = _state.progress();
    next.bytesReceived = _state.bytesReceived();
    // The pending state built by _onRequest() sets no totals, so they are taken from the request
    // when the state has none.
    next.totalBytes = _state.totalBytes() < 1 ? request->totalSize() : _state.totalBytes();
    next.fileCount = _state.fileCount() < 1 ? int(request->fileCount()) : _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::Declined;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

// Stops a transfer already under way; a pending request is ended by decline() instead. The
// progress reached so far stays visible through _stoppedHere().
void WinReceiveNotifier::cancel() {
    const IncomingRequestPtr request = _request;
    if (!request || _state.phase() != Phase::Receiving)
        return;
    _countdown->stop();
    request->decline();
    _server.cancelActiveTransfer(request->transferId);
    _stopStopwatch();
    _publish(WinReceiveState(_stoppedHere(WinReceiveNote::Cancelled)));
}

// Clears only what this object holds: neither the request nor the server is told anything.
void WinReceiveNotifier::reset() {
    _countdown->stop();
    _stopStopwatch();
    _request.reset();
    _publish(WinReceiveState());
}

bool WinReceiveNotifier::_isShown(const QString& transferId) const {
    return _state.request() && _state.request()->transferId == transferId;
}

void WinReceiveNotifier::_onProgress(const ReceiveProgress& event) {
    if (_disposed || _state.phase() != Phase::Receiving || !_isShown(event.transferId))
        return;
    // Speed is the average since acceptance, not the current rate: 10 MiB received after 4 seconds
    // gives 2.5. The guards here and on the total below avoid dividing by zero, yielding 0
    // instead.
    const double seconds = double(_stopwatchReading().count()) / 1000.0;
    const double bytesPerSecond = seconds > 0 ? double(event.bytesReceived) / seconds : 0.0;
    Fields next;
    next.phase = Phase::Receiving;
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
    // Stopped before the state is built, so the elapsed time read below is final.
    _stopStopwatch();
    const qsizetype count = event.files.size();
    // The order of tests decides: a single text/plain file is TextReceived even when the request
    // was a folder, and the folder flag outranks the count. Without it, one file gives
    // FileReceived and three give FilesReceived.
    WinReceiveNote note = WinReceiveNote::FilesReceived;
    if (count == 1 && event.files.first().type == QStringLiteral("text/plain"))
        note = WinReceiveNote::TextReceived;
    else if (_state.isFolder())
        note = WinReceiveNote::FolderReceived;
    else if (count < 2)
        note = WinReceiveNote::FileReceived;
    Fields next;
    next.phase = Phase::Done;
    next.request = _state.request();
    next.progress = 1.0;
    next.bytesReceived = event.totalBytes;
    next.totalBytes = event.totalBytes;
    // Zero-based, so three files end at index 2; an empty list stays at 0 instead of -1.
    next.fileIndex = count > 0 ? int(count) - 1 : 0;
    next.fileCount = int(count);
    next.currentFileName = count > 0 ? event.files.last().name : QString();
    next.succeeded = true;
    next.note = note;
    // A tree is shown as its folder; files alone by the first of them.
    if (!event.folders.isEmpty())
        next.savedPath = event.folders.first();
    else if (!event.savedPaths.isEmpty())
        next.savedPath = event.savedPaths.first();
    next.isFolder = _state.isFolder();
    next.elapsed = _stopwatchReading();
    _publish(WinReceiveState(std::move(next)));
}

void WinReceiveNotifier::_onCancelled(const TransferCancelledEvent& event) {
    if (_disposed || !_isShown(event.transferId))
        return;
    _stopStopwatch();
    // A transfer already shown as Done keeps its note, so a late cancellation cannot replace
    // Declined or a completed result.
    if (_state.phase() != Phase::PendingRequest && _state.phase() != Phase::Receiving)
        return;
    _publish(WinReceiveState(_stoppedHere(WinReceiveNote::CancelledBySender)));
}

void WinReceiveNotifier::_onFailed(const TransferFailedEvent& event) {
    if (_disposed || _state.phase() != Phase::Receiving || !_isShown(event.transferId))
        return;
    _stopStopwatch();
    // Any reason other than StorageFull is reported as an unwritable save folder.
    Fields next =
        _stoppedHere(event.reason == TransferFailedEvent::Reason::StorageFull ? WinReceiveNote::SaveFolderFull
                                                                              : WinReceiveNote::SaveFolderNotWritable);
    // Overrides the last measured speed that _stoppedHere() carries over.
    next.speedMBps = 0;
    next.elapsed = _stopwatchReading();
    _publish(WinReceiveState(std::move(next)));
}

// Covers a sender withdrawing before an answer was given; in other phases the signal is ignored.
// The countdown is not stopped here, but the next tick sees the changed phase and stops it.
void WinReceiveNotifier::_onRemoteCancel(const QString& transferId) {
    if (_disposed || _state.phase() != Phase::PendingRequest || !_isShown(transferId))
        return;
    Fields next;
    next.phase = Phase::Done;
    next.request = _state.request();
    next.totalBytes = _state.totalBytes();
    next.fileCount = _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = WinReceiveNote::CancelledBySender;
    next.isFolder = _state.isFolder();
    _publish(WinReceiveState(std::move(next)));
}

// Builds the fields without publishing, so that callers can adjust them first, as _onFailed()
// does. Elapsed time, saved path and success flag are not filled in.
WinReceiveState::Fields WinReceiveNotifier::_stoppedHere(WinReceiveNote note) const {
    // A transfer that ends before its last byte: it is done, with what it had reached and why.
    Fields next;
    next.phase = Phase::Done;
    next.request = _state.request();
    next.progress = _state.progress();
    next.bytesReceived = _state.bytesReceived();
    next.totalBytes = _state.totalBytes();
    next.speedMBps = _state.speedMBps();
    next.fileIndex = _state.fileIndex();
    next.fileCount = _state.fileCount();
    next.currentFileName = _state.currentFileName();
    next.note = note;
    next.isFolder = _state.isFolder();
    return next;
}

// The previous state is a separate argument because on automatic acceptance _state has already
// been overwritten with one that watchers never saw. Both are taken by value, so passing _state
// itself is fine.
void WinReceiveNotifier::_publish(WinReceiveState previous, WinReceiveState next) {
    StatePublisher::publish(this, _state, std::move(previous), std::move(next));
}

// Drops time left over from the previous transfer, which _stopStopwatch() keeps for later
// readings.
void WinReceiveNotifier::_restartStopwatch() {
    _stopwatchAccumulatedMs = 0;
    _stopwatchStartedMs = _clock.monotonicNowMs();
}

// An empty start time means stopped, so a repeated call adds nothing. Started at 1000 ms and
// stopped at 3500 ms, it adds 2500 to the accumulated time.
void WinReceiveNotifier::_stopStopwatch() {
    if (!_stopwatchStartedMs)
        return;
    _stopwatchAccumulatedMs += _clock.monotonicNowMs() - *_stopwatchStartedMs;
    _stopwatchStartedMs.reset();
}

// Works both running and stopped: accumulated time plus the current run, which counts as 0 once
// stopped. The monotonic clock keeps changes of the system time out of the result.
std::chrono::milliseconds WinReceiveNotifier::_stopwatchReading() const {
    const qint64 running = _stopwatchStartedMs ? _clock.monotonicNowMs() - *_stopwatchStartedMs : 0;
    return std::chrono::milliseconds(_stopwatchAccumulatedMs + running);
}

} // namespace lumadrop
