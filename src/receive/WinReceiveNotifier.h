#pragma once

#include "receive/WinIncomingTransferRequest.h"
#include "receive/WinReceiveState.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace lumadrop {

class Clock;
class KnownDevicesService;
class PreferencesStore;
class Timer;
class WinLocalServerService;
struct ReceiveProgress;
struct TransferCancelledEvent;
struct TransferCompleteEvent;
struct TransferFailedEvent;

// Follows one incoming transfer at a time, from the request the user answers (or that is accepted
// at once for a trusted device) to its outcome, and carries out the user's answers on the server.
// The server must outlive this holder.
//
// It takes requests only while watched: a process that answers requests another way (the command
// line's --accept-all) never watches it. The first watch() takes a request that is already waiting:
// read state() after it before relying on changed().
class WinReceiveNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::WinReceiveState state READ state NOTIFY changed)
public:
    WinReceiveNotifier(WinLocalServerService& server, KnownDevicesService& knownDevices,
                       const PreferencesStore& preferences, Clock& clock, QObject* parent = nullptr);
    ~WinReceiveNotifier() override;

    const WinReceiveState& state() const { return _state; }
    bool isDisposed() const { return _disposed; }

    // Remembering only happens for a sender that proved a certificate fingerprint.
    Q_INVOKABLE void accept(bool rememberDevice = false);
    // Whether a tree goes into the folders of the same names already in the save folder (else beside them);
    // while the request is pending.
    void setIntoExisting(bool into);
    Q_INVOKABLE void decline();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void watch();
    // One per watch(); the last one stops the countdown and the server subscriptions, the state stays
    // as it is. Extra calls are ignored.
    Q_INVOKABLE void unwatch();
    // Like a last unwatch(), for good: later watches are ignored.
    void dispose();

Q_SIGNALS:
    void changed(const lumadrop::WinReceiveState& previous, const lumadrop::WinReceiveState& next);

private:
    QStringList _existingFolders(const IncomingRequestInfo& request) const;
    void _follow();
    void _unfollow();
    void _onRequest(const IncomingRequestPtr& request);
    bool _canTakeRequest() const;
    bool _isAutoAccepted(const WinIncomingTransferRequest& request) const;
    void _startAcceptanceWindow();
    void _onTick();
    // Opens the session of the shown request and announces the outcome as following previous.
    void _acceptShown(bool rememberDevice, const WinReceiveState& previous);
    void _onProgress(const ReceiveProgress& event);
    void _onComplete(const TransferCompleteEvent& event);
    void _onCancelled(const TransferCancelledEvent& event);
    void _onRemoteCancel(const QString& transferId);
    void _onFailed(const TransferFailedEvent& event);
    bool _isShown(const QString& transferId) const;

    WinReceiveState::Fields _stoppedHere(WinReceiveNote note) const;
    void _publish(WinReceiveState previous, WinReceiveState next);
    void _publish(WinReceiveState next) { _publish(_state, std::move(next)); }

    void _restartStopwatch();
    void _stopStopwatch();
    std::chrono::milliseconds _stopwatchReading() const;

    WinLocalServerService& _server;
    KnownDevicesService& _knownDevices;
    const PreferencesStore& _preferences;
    Clock& _clock;
    WinReceiveState _state;
    // The request the state shows, answered through it; none exactly when the state shows none.
    IncomingRequestPtr _request;
    std::unique_ptr<Timer> _countdown;
    std::vector<QMetaObject::Connection> _subscriptions;
    std::optional<qint64> _stopwatchStartedMs; // monotonic; none while stopped
    qint64 _stopwatchAccumulatedMs = 0;
    int _watchers = 0;
    bool _checking = false;
    bool _disposed = false;
};

} // namespace lumadrop
