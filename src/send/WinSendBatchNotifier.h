#pragma once

#include "protocol/TransferFileInfo.h"
#include "send/PickedFile.h"
#include "send/SendError.h"
#include "send/WinSendBatchState.h"
#include "send/WinSendFailure.h"
#include "send/WinSendRefusal.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumadrop {

class Clock;
class DeviceNameUtils;
class PeerCancelNotifier;
class TlsCertService;
class Timer;
class WinFileTransferService;
class WinTransferRequestService;

// One press of "send": the files are hashed once, every chosen device is asked at the same time, and
// each device that accepts gets the files. Every device ends in a final phase; nothing escapes as an
// error. Owns the temporary folder of the batch's payload.
class WinSendBatchNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::WinSendBatchState state READ state NOTIFY changed)
public:
    using Done = std::function<void()>;

    WinSendBatchNotifier(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels,
                         DeviceNameUtils& deviceNames, QObject* parent = nullptr);
    // Cancels what is still running (the receivers are told) and deletes the temporary folder.
    ~WinSendBatchNotifier() override;

    const WinSendBatchState& state() const { return _state; }

    // Ignored (done runs at once) while a batch runs or without devices or files. Refused the same way,
    // with the reason returned, when the files are more than one transfer request can carry: then no
    // file is hashed and no device asked. done runs when every device has reached a final phase.
    // folders: the trees of the basket's folders (WinSendPayload::folders); a device that speaks folders
    // gets them recreated, any other the files alone.
    std::optional<WinSendRefusal> start(const QList<LocalDevice>& devices, const QList<PickedFile>& files,
                                        int itemCount, const std::optional<QString>& tempDir, Done done = {},
                                        const QStringList& folders = {});
    // Whether these files fit in one transfer request from this device (see start).
    static std::optional<WinSendRefusal> checkLimits(const QList<PickedFile>& files, const TlsCertService& identity,
                                                     const Clock& clock, DeviceNameUtils& deviceNames,
                                                     const QStringList& folders = {});
    // Every device gets the files alone, folders or not (the command line's --flat).
    void setFlat(bool flat) { _flat = flat; }
    void cancelAll();
    // Sends again, with the same manifest, to the devices of a finished batch that did not get the files.
    void retryFailed(Done done = {});
    // Forgets a finished batch and deletes its temporary folder.
    Q_INVOKABLE void clear();

    // The failure kind an English error text of the request or upload client stands for (the clients
    // report their kinds along with the texts; this is the contract of the texts themselves). Texts that
    // carry a device or file name are judged on their fixed words only.
    static WinSendFailure classifySendError(const std::optional<QString>& message);
    static QString formatTransferBytes(qint64 bytes);

Q_SIGNALS:
    void changed(const lumadrop::WinSendBatchState& previous, const lumadrop::WinSendBatchState& next);
    // A batch finished and at least one device received everything.
    void completionSoundRequested();

private:
    struct DeviceSession;

    void _launch(const QList<LocalDevice>& devices);
    void _sendAll(const QList<LocalDevice>& devices);
    void _sendTo(const LocalDevice& device, const QString& senderName, int senderColor);
    void _upload(const LocalDevice& device, DeviceSession* session, const QString& transferId);
    void _update(const QString& key, const WinDeviceSend::Changes& changes);
    void _finish(const QString& key, WinDeviceSendPhase phase, const std::optional<SendError>& failure = {});
    void _tick();
    void _stopCountdown();
    void _publish(WinSendBatchState state);
    void _notifyWaiters();
    DeviceSession* _sessionFor(const QString& key) const;

    const TlsCertService& _identity;
    Clock& _clock;
    PeerCancelNotifier& _cancels;
    DeviceNameUtils& _deviceNames;
    WinSendBatchState _state;
    std::map<QString, std::unique_ptr<DeviceSession>> _sessions;
    QList<PickedFile> _files;
    std::optional<QList<TransferFileInfo>> _manifest;
    QStringList _folders;
    bool _flat = false;
    std::optional<QString> _tempDir;
    std::unique_ptr<Timer> _countdown;
    // Each launch gets a number so that a manifest finished for an abandoned launch is dropped.
    quint64 _launchSerial = 0;
    QList<Done> _waiters;
    bool _alive = true;
};

} // namespace lumadrop
