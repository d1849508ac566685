/*
 * Presents the app's update service to the about card in the card's own types. Reads go straight
 * to the service or the transfer notifiers, so the adapter stores no state that could go stale.
 * Commands go to the service or to its actions; check and restart results are translated from the
 * service's enums before the card's callback runs. Changes from all of these sources are merged
 * into one changed signal, after which the card can read again.
 */
#include "app/UpdateCardAdapter.h"

#include "receive/WinReceiveNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "update/WinTransferBusy.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

namespace lumadrop {

UpdateCardAdapter::UpdateCardAdapter(WinUpdateService& service, WinUpdateActions& actions, WinReceiveNotifier& receive,
                                     WinSendBatchNotifier& send, QObject* parent)
    : UpdateCardSource(parent)
    , _service(service)
    , _actions(actions)
    , _receive(receive)
    , _send(send) {
    // The merged signal does not say which value changed, so a listener has to read again
    // everything it shows.
    connect(&_service, &WinUpdateService::availableChanged, this, &UpdateCardSource::changed);
    connect(&_service, &WinUpdateService::downloadProgressChanged, this, &UpdateCardSource::changed);
    connect(&_service, &WinUpdateService::downloadedInstallerChanged, this, &UpdateCardSource::changed);
    // Transfers count as changes too, because transferBusy is worked out from their states.
    connect(&_receive, &WinReceiveNotifier::changed, this, &UpdateCardSource::changed);
    connect(&_send, &WinSendBatchNotifier::changed, this, &UpdateCardSource::changed);
}

QString UpdateCardAdapter::updateHost() const { return _service.options().host; }

std::optional<UpdateCardSource::Offer> UpdateCardAdapter::available() const {
    // An empty result means there is no offer, and it has to be caught before the dereferences
    // below.
    if (!_service.available())
        return std::nullopt;
    return Offer{_service.available()->version(), _service.available()->displayVersion()};
}

std::optional<double> UpdateCardAdapter::downloadProgress() const { return _service.downloadProgress(); }

bool UpdateCardAdapter::installerDownloaded() const { return _service.installerReady(); }

// Computed from both directions at each call, sending first and then receiving.
bool UpdateCardAdapter::transferBusy() const { return winTransferBusy(_send.state(), _receive.state()); }

void UpdateCardAdapter::checkForUpdate(std::function<void(CheckResult)> done) {
    // The user asked: the five-minute memory of the last answer does not apply.
    _service.checkForUpdate(true, [done = std::move(done)](WinUpdateCheckResult result) {
        // The check runs even without a callback; only its report is dropped.
        if (!done)
            return;
        // Each result leads to one call of done with the card's matching value.
        switch (result) {
        case WinUpdateCheckResult::upToDate:
            done(CheckResult::UpToDate);
            break;
        case WinUpdateCheckResult::updateFound:
            done(CheckResult::UpdateFound);
            break;
        case WinUpdateCheckResult::error:
            done(CheckResult::Error);
            break;
        }
    });
}

void UpdateCardAdapter::download(std::function<void(bool ok)> done) {
    // With no update to fetch, done gets false before this method returns, so callers have to
    // expect an immediate answer.
    if (!_service.available()) {
        if (done)
            done(false);
        return;
    }
    // The callback is handed over as it is, even when empty.
    _actions.download(*_service.available(), std::move(done));
}

void UpdateCardAdapter::restart(std::function<void(RestartResult)> done) {
    // The lambda owns done, since the outcome may arrive after this method has returned.
    _actions.restart([done = std::move(done)](WinUpdateService::RestartOutcome outcome) {
        if (!done)
            return;
        switch (outcome) {
        case WinUpdateService::RestartOutcome::Started:
            done(RestartResult::Started);
            break;
        case WinUpdateService::RestartOutcome::Failed:
            done(RestartResult::Failed);
            break;
        case WinUpdateService::RestartOutcome::InstallerChanged:
            done(RestartResult::InstallerChanged);
            break;
        case WinUpdateService::RestartOutcome::Checking:
            done(RestartResult::Checking);
            break;
        }
    });
}

} // namespace lumadrop
