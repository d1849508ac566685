/*
 * Declares an update card source that forwards to the app's update service and actions. It holds
 * only references, so the four objects passed in have to outlive it.
 */
#pragma once

#include "ui/UpdateCardSource.h"

namespace lumadrop {

// References need no complete types, so these declarations keep the service headers out of the
// files that include this one.
class WinReceiveNotifier;
class WinSendBatchNotifier;
class WinUpdateActions;
class WinUpdateService;

// The settings' about card on the app's update service and actions, with the transfers that make
// installing wait.
class UpdateCardAdapter : public UpdateCardSource {
    Q_OBJECT
public:
    UpdateCardAdapter(WinUpdateService& service, WinUpdateActions& actions, WinReceiveNotifier& receive,
                      WinSendBatchNotifier& send, QObject* parent = nullptr);

    QString updateHost() const override;
    std::optional<Offer> available() const override;
    std::optional<double> downloadProgress() const override;
    bool installerDownloaded() const override;
    bool transferBusy() const override;
    void checkForUpdate(std::function<void(CheckResult)> done) override;
    void download(std::function<void(bool ok)> done) override;
    void restart(std::function<void(RestartResult)> done) override;

private:
    WinUpdateService& _service;
    WinUpdateActions& _actions;
    // The two notifiers are used for their state and changed signals only; the adapter does not
    // control transfers.
    WinReceiveNotifier& _receive;
    WinSendBatchNotifier& _send;
};

} // namespace lumadrop
