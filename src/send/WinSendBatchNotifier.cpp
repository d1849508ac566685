/*
 * Sends one set of files to several devices side by side and publishes a single state value with
 * an entry for each. A start or a retry sets fresh entries, gets the manifest built or reuses it,
 * then opens a session per device that first asks for acceptance and afterwards uploads what the
 * device lacks. Sessions are keyed by IP address, and a service callback does nothing once its
 * session is no longer the one held. Every ending goes through _finish, which drops the session
 * and, after the last device, runs the waiting done callbacks.
 */
#include "send/WinSendBatchNotifier.h"

#include "core/Clock.h"
#include "core/StatePublisher.h"
#include "identity/DeviceNameUtils.h"
#include "identity/PeerFeatures.h"
#include "identity/TlsCertService.h"
#include "send/PeerCancelNotifier.h"
#include "send/TransferBytesFormat.h"
#include "send/WinFileTransferService.h"
#include "send/WinSendPayload.h"
#include "send/WinTransferRequestService.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace lumadrop {

namespace {

// Has to stay at one second: _tick takes 1 off a countdown that starts at kAcceptanceSeconds.
constexpr std::chrono::milliseconds kCountdownInterval{1000};

// The texts that carry a device name, with the name cut out, so that only fixed words are judged.
const QString kCancelledByPrefix = QStringLiteral("Cancelled by ");
const QString kStorageSuffix = QStringLiteral(" does not have enough free storage.");

// Reduces a message to its fixed wording, so that a file or device name cannot match a row of the
// table in classifySendError. A device called "Fingerprint" that cancels would otherwise hit the
// first row and read as StillConnecting.
QString fixedWords(QString message) {
    // File names are quoted inside the texts; whatever they hold says nothing about the failure.
    const qsizetype firstQuote = message.indexOf(QLatin1Char('"'));
    const qsizetype lastQuote = message.lastIndexOf(QLatin1Char('"'));
    // In 'File "a.txt" changed' the quotes are at 5 and 11, so 5 characters go from position 6 and
    // 'File "" changed' remains. Using the outermost quotes copes with a quote inside a name, but
    // also drops any words between two quoted names. A single quote leaves the text as it is.
    if (firstQuote >= 0 && lastQuote > firstQuote)
        message.remove(firstQuote + 1, lastQuote - firstQuote - 1);
    if (message.startsWith(kCancelledByPrefix) && message.endsWith(QLatin1Char('.')))
        return kCancelledByPrefix + QLatin1Char('.');
    if (message.endsWith(kStorageSuffix))
        return kStorageSuffix;
    return message;
}

} // namespace

struct WinSendBatchNotifier::DeviceSession {
    std::unique_ptr<WinTransferRequestService> request;
    std::unique_ptr<WinFileTransferService> upload;
    // Set before the services are told to stop, so that whatever they report afterwards is
    // recorded as Cancelled and not as Failed.
    bool cancelled = false;
    // Accepted with folders: files go by their paths; present are manifest entries the device already has.
    bool tree = false;
    QSet<int> present;

    // Sessions end inside the services' own callbacks, so the services go once control is back.
    ~DeviceSession() {
        if (request)
            request.release()->deleteLater();
        if (upload)
            upload.release()->deleteLater();
    }
};

WinSendBatchNotifier::WinSendBatchNotifier(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels,
                                           DeviceNameUtils& deviceNames, QObject* parent)
    : QObject(parent)
    , _identity(identity)
    , _clock(clock)
    , _cancels(cancels)
    , _deviceNames(deviceNames) {}

WinSendBatchNotifier::~WinSendBatchNotifier() {
    // Must come first: a callback that runs inside cancel() then returns early and cannot erase
    // from _sessions while the loop below walks it.
    _alive = false;
    _stopCountdown();
    for (auto& [key, session] : _sessions) {
        session->cancelled = true;
        session->request->cancel();
        session->upload->cancel();
        // Gone now rather than later: a late callback must not reach a holder that no longer exists.
        session->request.reset();
        session->upload.reset();
    }
    // Both service pointers are null by now, so ~DeviceSession has nothing left to hand to
    // deleteLater().
    _sessions.clear();
    WinSendPayload::discard(_tempDir);
}

std::optional<WinSendRefusal> WinSendBatchNotifier::checkLimits(const QList<PickedFile>& files,
                                                                const TlsCertService& identity, const Clock& clock,
                                                                DeviceNameUtils& deviceNames,
                                                                const QStringList& folders) {
    const Result<QString> name = deviceNames.getDeviceName();
    const Result<qint64> color = deviceNames.getDeviceColorIndex();
    // An unreadable name or colour does not refuse the files here: an empty name and 0 stand in
    // for the check. _sendAll reads both again and fails the devices if either is still missing.
    return WinTransferRequestService::checkLimits(
        files, name.ok() ? name.value() : QString(), color.ok() ? int(color.value()) : 0, identity, clock,
        folders.isEmpty() ? std::nullopt : std::optional<QStringList>(folders));
}

std::optional<WinSendRefusal> WinSendBatchNotifier::start(const QList<LocalDevice>& devices,
                                                          const QList<PickedFile>& files, int itemCount,
                                                          const std::optional<QString>& tempDir, Done done,
                                                          const QStringList& folders) {
    std::optional<WinSendRefusal> refusal;
    if (!_state.isRunning() && !devices.isEmpty() && !files.isEmpty())
        refusal = checkLimits(files, _identity, _clock, _deviceNames, _flat ? QStringList() : folders);
    // When nothing starts, done runs at once and tempDir is not taken over. Only exceeded limits
    // give a refusal; a running batch or an empty list returns nullopt, just as a real start does.
    if (_state.isRunning() || devices.isEmpty() || files.isEmpty() || refusal) {
        if (done)
            done();
        return refusal;
    }
    _files = files;
    _folders = _flat ? QStringList() : folders;
    _manifest.reset();
    // The previous payload's folder goes only when the new one differs, because the files about to
    // be sent may lie in it.
    if (_tempDir && _tempDir != tempDir)
        WinSendPayload::discard(_tempDir);
    _tempDir = tempDir;
    _sessions.clear();

    WinSendBatchState state;
    state.itemCount = itemCount;
    for (const LocalDevice& device : devices)
        state.sends.append(WinDeviceSend::fresh(device));
    // Published before _launch, since _sendTo looks each device up in the state and skips those
    // without an entry.
    _publish(std::move(state));
    if (done)
        _waiters.append(std::move(done));
    _launch(devices);
    return std::nullopt;
}

void WinSendBatchNotifier::_launch(const QList<LocalDevice>& devices) {
    if (!_countdown) {
        _countdown = _clock.createTimer(this);
        connect(_countdown.get(), &Timer::timeout, this, &WinSendBatchNotifier::_tick);
    }
    _countdown->start(kCountdownInterval);

    // Identifies this launch. A manifest that arrives after a newer launch or after clear()
    // carries an old number and is dropped, so it cannot be paired with another set of files.
    const quint64 launch = ++_launchSerial;
    // A retry keeps the manifest of the first attempt. If building it had failed, it is still
    // unset and gets built again.
    if (_manifest)
        return _sendAll(devices);
    WinTransferRequestService::buildFilesMetadata(
        _files, this, [this, devices, launch](Result<QList<TransferFileInfo>> manifest) {
            if (!_alive || launch != _launchSerial)
                return;
            if (!manifest.ok()) {
                // No device has been asked yet, so a manifest failure ends all of them with the
                // same message.
                for (const LocalDevice& device : devices)
                    _finish(device.ip, WinDeviceSendPhase::Failed,
                            SendError{WinSendFailure::FileChanged, manifest.error().message});
                return;
            }
            _manifest = manifest.value();
            _sendAll(devices);
        });
}

void WinSendBatchNotifier::_sendAll(const QList<LocalDevice>& devices) {
    if (!_alive)
        return;
    const Result<QString> name = _deviceNames.getDeviceName();
    const Result<qint64> color = _deviceNames.getDeviceColorIndex();
    if (!name.ok() || !color.ok()) {
        // Without its own name the device cannot introduce itself; nothing more specific to say.
        const SendError error{WinSendFailure::Other, QStringLiteral("The name of this device could not be read.")};
        for (const LocalDevice& device : devices)
            _finish(device.ip, WinDeviceSendPhase::Failed, error);
        return;
    }
    for (const LocalDevice& device : devices)
        _sendTo(device, name.value(), int(color.value()));
}

WinSendBatchNotifier::DeviceSession* WinSendBatchNotifier::_sessionFor(const QString& key) const {
    const auto found = _sessions.find(key);
    return found == _sessions.end() ? nullptr : found->second.get();
}

void WinSendBatchNotifier::_sendTo(const LocalDevice& device, const QString& senderName, int senderColor) {
    const QString key = device.ip;
    const std::optional<WinDeviceSend> entry = _state.transferFor(key);
    // A device cancelled while the manifest was being built is already final and must not be asked
    // any more.
    if (!entry || entry->phase != WinDeviceSendPhase::Preparing)
        return;
    auto owned = std::make_unique<DeviceSession>();
    owned->request = WinTransferRequestService::createSession(_identity, _clock, _cancels);
    owned->upload = WinFileTransferService::createSession(_identity, _clock, _cancels);
    // The callbacks keep this raw pointer to recognise their session. They compare it with the one
    // held under the key before reading through it, because _finish destroys the session.
    DeviceSession* session = owned.get();
    _sessions[key] = std::move(owned);
    _update(key, {.phase = WinDeviceSendPhase::Waiting, .acceptanceCountdown = WinDeviceSend::kAcceptanceSeconds});
    if (session->cancelled) // by someone watching the state change: nothing was asked yet
        return _finish(key, WinDeviceSendPhase::Cancelled);

    QPointer<WinSendBatchNotifier> self(this);
    // Folders go as folders only to a device that announced it takes them. One that does not gets the files
    // alone, when they fit in one request.
    const bool tree = !_folders.isEmpty() && device.features.contains(QLatin1String(PeerFeatures::kFolders));
    if (!tree && !_folders.isEmpty()) {
        if (const std::optional<WinSendRefusal> refusal =
                WinTransferRequestService::flatLimits(*_manifest, senderName, senderColor, _identity, _clock)) {
            return _finish(key, WinDeviceSendPhase::Failed,
                           SendError{WinSendFailure::Other,
                                     QStringLiteral("This device takes no folders, and their %1 files are more than "
                                                    "it accepts in one transfer.")
                                         .arg(_manifest->size())});
        }
    }
    session->request->sendRequest(
        device, *_manifest, senderName, senderColor,
        [self, key, session, device](const WinTransferRequestResult& result) {
            // The order matters: self may be null, and session may only be read once _sessionFor
            // has returned that same pointer.
            if (!self || !self->_alive || self->_sessionFor(key) != session)
                return;
            // An acceptance counts only with a transfer id, as the upload and the cancel notice
            // both need one.
            const bool accepted =
                result.outcome == WinTransferOutcome::accepted && result.transferId && !result.transferId->isEmpty();
            if (session->cancelled || result.outcome == WinTransferOutcome::cancelled) {
                // Cancelled after the request service had finished: an acceptance on its way would leave
                // the receiver waiting for files.
                if (accepted)
                    self->_cancels.notify(device, *result.transferId);
                return self->_finish(key, WinDeviceSendPhase::Cancelled);
            }
            if (accepted) {
                session->tree = result.tree;
                // These are positions in the manifest, matched against the loop index in _upload.
                session->present = QSet<int>(result.present.cbegin(), result.present.cend());
                return self->_upload(device, session, *result.transferId);
            }
            if (result.outcome == WinTransferOutcome::declined)
                return self->_finish(key, WinDeviceSendPhase::Failed, SendError{WinSendFailure::Declined, {}});
            if (result.outcome == WinTransferOutcome::timedOut)
                return self->_finish(key, WinDeviceSendPhase::Failed, SendError{WinSendFailure::NoResponse, {}});
            // An acceptance without an id also ends here. Without a stated failure the kind is
            // Other, and an empty message is left out by _finish.
            self->_finish(
                key, WinDeviceSendPhase::Failed,
                SendError{result.failure.value_or(WinSendFailure::Other), result.message.value_or(QString())});
        },
        tree ? std::optional<QStringList>(_folders) : std::nullopt);
}

void WinSendBatchNotifier::_upload(const LocalDevice& device, DeviceSession* session, const QString& transferId) {
    const QString key = device.ip;
    QStringList names;
    QStringList paths;
    QList<qint64> sizes;
    QList<int> indexes;
    qint64 total = 0;
    // Builds parallel lists of what is still to be sent, with each file's place in the full
    // manifest. With four entries and present holding 1, indexes becomes 0, 2, 3 and total adds up
    // those three sizes only.
    for (qsizetype i = 0; i < _manifest->size(); ++i) {
        // What the receiver already has is not sent again.
        if (session->present.contains(int(i)))
            continue;
        const TransferFileInfo& entry = (*_manifest)[i];
        names.append(session->tree ? entry.key() : entry.name);
        indexes.append(int(i));
        // The manifest and _files are matched by position, so both must keep the same order.
        // QList::value gives a default PickedFile when the position is out of range.
        paths.append(_files.value(i).path);
        sizes.append(entry.size);
        total += entry.size;
    }
    _update(key, {.phase = WinDeviceSendPhase::Sending, .totalBytes = total, .totalFiles = int(names.size())});
    if (session->cancelled) {
        // Cancelled by someone watching the state change: the receiver has already opened its session.
        _cancels.notify(device, transferId);
        return _finish(key, WinDeviceSendPhase::Cancelled);
    }
    // The device already has every entry, so there is nothing to upload and it counts as Sent.
    if (names.isEmpty())
        return _finish(key, WinDeviceSendPhase::Sent);

    QPointer<WinSendBatchNotifier> self(this);
    auto current = [self, key, session] { return self && self->_alive && self->_sessionFor(key) == session; };
    session->upload->uploadFiles(
        device, transferId, names, paths, sizes,
        [self, key, session, current](double progress, qint64 bytesSent, qint64 totalBytes, double speedMBps,
                                      int fileIndex, int totalFiles, const QString&) {
            // Progress that arrives after a cancel is dropped; the entry then waits for its final
            // phase.
            if (!current() || session->cancelled)
                return;
            self->_update(key, {.progress = std::clamp(progress, 0.0, 1.0),
                                .speedMBps = speedMBps,
                                .bytesSent = bytesSent,
                                .totalBytes = totalBytes,
                                .fileIndex = fileIndex,
                                .totalFiles = totalFiles});
        },
        [self, key, current] {
            // The cancelled flag is not looked at here: when all files have gone through before
            // the cancel took effect, the device ends as Sent.
            if (current())
                self->_finish(key, WinDeviceSendPhase::Sent);
        },
        [self, key, session, current](const SendError& error) {
            if (!current())
                return;
            if (session->cancelled)
                return self->_finish(key, WinDeviceSendPhase::Cancelled);
            self->_finish(key, WinDeviceSendPhase::Failed, error);
        },
        session->tree ? indexes : QList<int>());
}

void WinSendBatchNotifier::_update(const QString& key, const WinDeviceSend::Changes& changes) {
    if (!_alive)
        return;
    WinSendBatchState next = _state;
    for (WinDeviceSend& send : next.sends) {
        if (send.device.ip != key)
            continue;
        // The first ending stands. _finish comes through here as well, so a Cancelled device does
        // not turn into Failed when an error follows.
        if (send.isFinal())
            return;
        send = send.copyWith(changes);
        break;
    }
    _publish(std::move(next));
}

void WinSendBatchNotifier::_finish(const QString& key, WinDeviceSendPhase phase,
                                   const std::optional<SendError>& failure) {
    if (!_alive)
        return;
    // Read before the update so that the move from running to finished is seen once. With two
    // devices, the first ending leaves the batch running, the second one triggers the block below,
    // and a repeated call finds wasRunning false.
    const bool wasRunning = _state.isRunning();
    std::optional<WinSendFailure> kind;
    std::optional<QString> message;
    if (phase == WinDeviceSendPhase::Failed) {
        kind = failure ? failure->kind : WinSendFailure::Other;
        if (failure && !failure->message.isEmpty())
            message = failure->message;
    }
    WinDeviceSend::Changes changes{.phase = phase, .failure = kind, .failureMessage = message};
    // A device that already had everything never reported progress, so the full value is set here.
    if (phase == WinDeviceSendPhase::Sent)
        changes.progress = 1.0;
    _update(key, changes);
    // Destroys the session, so a caller must not touch its session pointer after _finish returns.
    _sessions.erase(key);
    if (wasRunning && _state.isFinished()) {
        // Stopped before the signal and the waiters, since either may start a new batch and its
        // timer has to keep running.
        _stopCountdown();
        if (_state.sentCount() > 0)
            Q_EMIT completionSoundRequested();
        _notifyWaiters();
    }
}

void WinSendBatchNotifier::_notifyWaiters() {
    // The list is emptied before the calls, so a callback that starts another batch adds to a new
    // list and is not run in this round.
    const QList<Done> waiters = std::exchange(_waiters, {});
    for (const Done& done : waiters)
        done();
}

void WinSendBatchNotifier::_tick() {
    if (!_alive || !_state.isRunning())
        return _stopCountdown();
    const bool anyWaiting = std::any_of(_state.sends.begin(), _state.sends.end(), [](const WinDeviceSend& send) {
        return send.phase == WinDeviceSendPhase::Waiting;
    });
    // The timer keeps running through the uploads, but without a waiting device there is no number
    // to change and nothing is published.
    if (!anyWaiting)
        return;
    WinSendBatchState next = _state;
    for (WinDeviceSend& send : next.sends) {
        // Stops at 0 (1, 0, 0) and does not end the request. The phase changes only when the
        // request service reports its outcome.
        if (send.phase == WinDeviceSendPhase::Waiting)
            send.acceptanceCountdown = std::max(0, send.acceptanceCountdown - 1);
    }
    _publish(std::move(next));
}

void WinSendBatchNotifier::_stopCountdown() {
    if (_countdown)
        _countdown->stop();
}

void WinSendBatchNotifier::_publish(WinSendBatchState state) {
    StatePublisher::publish(this, _state, std::move(state));
}

void WinSendBatchNotifier::cancelAll() {
    // A copy, because _finish replaces _state while this loop is still going through the devices.
    const QList<WinDeviceSend> sends = _state.sends;
    for (const WinDeviceSend& send : sends) {
        if (send.isFinal())
            continue;
        DeviceSession* session = _sessionFor(send.device.ip);
        // Without a session the manifest is still being built and no service would call back, so
        // the entry is finished here directly.
        if (!session) {
            _finish(send.device.ip, WinDeviceSendPhase::Cancelled);
            continue;
        }
        session->cancelled = true;
        session->request->cancel();
        session->upload->cancel();
    }
}

void WinSendBatchNotifier::retryFailed(Done done) {
    QList<LocalDevice> devices;
    // While a batch is running the list stays empty, and done is called at once without a retry.
    if (_state.isFinished()) {
        for (const WinDeviceSend& send : _state.sends) {
            // Cancelled devices are tried again too: of Sent, Failed and Cancelled, the last two
            // are launched and the first keeps its entry.
            if (send.phase != WinDeviceSendPhase::Sent)
                devices.append(send.device);
        }
    }
    if (devices.isEmpty()) {
        if (done)
            done();
        return;
    }
    WinSendBatchState next = _state;
    for (WinDeviceSend& send : next.sends) {
        if (send.phase != WinDeviceSendPhase::Sent)
            send = WinDeviceSend::fresh(send.device);
    }
    _publish(std::move(next));
    // Queued before _launch: with a kept manifest and an unreadable device name, every device
    // fails within that call, and the waiters run there.
    if (done)
        _waiters.append(std::move(done));
    _launch(devices);
}

void WinSendBatchNotifier::clear() {
    if (_state.isRunning())
        return;
    _stopCountdown();
    _sessions.clear();
    _files.clear();
    _manifest.reset();
    // Makes a manifest still being built for a cancelled batch arrive with an old number, so it is
    // not stored after the reset.
    ++_launchSerial;
    WinSendPayload::discard(_tempDir);
    _tempDir.reset();
    _publish(WinSendBatchState{});
}

WinSendFailure WinSendBatchNotifier::classifySendError(const std::optional<QString>& message) {
    // The first matching row wins, so the order decides for texts that fit several: one with both
    // "changed" and "timed out" is FileChanged. The words must be lower case, because the message
    // is lowered before the search.
    static const std::pair<const char*, WinSendFailure> kTable[] = {
        {"fingerprint", WinSendFailure::StillConnecting},
        {"free storage", WinSendFailure::StorageFull},
        {"insufficient_storage", WinSendFailure::StorageFull},
        {"cannot write to its save folder", WinSendFailure::ReceiverCannotSave},
        {"file_receive_failed", WinSendFailure::ReceiverCannotSave},
        {"cancelled by", WinSendFailure::CancelledByDevice},
        {"stopped responding", WinSendFailure::ReceiverStopped},
        {"changed", WinSendFailure::FileChanged},
        {"not found", WinSendFailure::FileChanged},
        {"could not read", WinSendFailure::FileChanged},
        {"re-select", WinSendFailure::FileChanged},
        {"no files to send", WinSendFailure::FileChanged},
        {"timed out", WinSendFailure::TimedOut},
        {"timeout", WinSendFailure::TimedOut},
        {"secure connection", WinSendFailure::SecureFailed},
        {"security identity", WinSendFailure::SecureFailed},
        {"network", WinSendFailure::Network},
        {"unreachable", WinSendFailure::Network},
        {"no route", WinSendFailure::Network},
        {"could not connect", WinSendFailure::NotReachable},
        {"could not send", WinSendFailure::NotReachable},
        {"connection error", WinSendFailure::NotReachable},
        {"still connected", WinSendFailure::NotReachable},
        {"expired", WinSendFailure::NoResponse},
    };
    const QString text = fixedWords(message.value_or(QString())).toLower();
    for (const auto& [words, failure] : kTable) {
        if (text.contains(QLatin1String(words)))
            return failure;
    }
    // Reached when no row fits, which includes a missing message.
    return WinSendFailure::Other;
}

QString WinSendBatchNotifier::formatTransferBytes(qint64 bytes) {
    return TransferBytesFormat::formatTransferBytes(bytes);
}

} // namespace lumadrop
