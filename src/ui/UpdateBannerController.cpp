/*
 * Works out what the update card shows and carries out its button and its close control. A change
 * in the service or in a transfer makes _read() copy the current state into _inputs; _rebuild()
 * then passes that, the dismissed version and the failure flag through the static view() and
 * publishes the result to QML. Dismissals and failures end in _rebuild() as well, so _view always
 * comes from view(). The width functions use none of this state.
 */
#include "ui/UpdateBannerController.h"

#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "receive/WinReceiveNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "ui/UpdateTexts.h"
#include "update/WinTransferBusy.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include <algorithm>

namespace lumadrop {

// The actions are kept as a plain pointer, so a non-null one must outlive the card; the service
// and both notifiers are held in guarded pointers that turn null when their objects go.
UpdateBannerController::UpdateBannerController(WinUpdateService* service, WinUpdateActions* actions,
                                               WinSendBatchNotifier* send, WinReceiveNotifier* receive,
                                               ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _service(service)
    , _actions(actions)
    , _send(send)
    , _receive(receive)
    , _textSource(texts) {
    _textSource.follow(this, [this] { _rebuild(); });
    const auto reread = [this] {
        _read();
        _rebuild();
    };
    if (_service) {
        connect(_service, &WinUpdateService::availableChanged, this, reread);
        connect(_service, &WinUpdateService::downloadProgressChanged, this, reread);
        connect(_service, &WinUpdateService::downloadedInstallerChanged, this, reread);
    }
    if (_send)
        connect(_send, &WinSendBatchNotifier::changed, this, reread);
    if (_receive)
        connect(_receive, &WinReceiveNotifier::changed, this, reread);
    // The signals report later changes only, so what already holds is read once here.
    _read();
    _rebuild();
}

const AppLocalizations& UpdateBannerController::_texts() const { return _textSource.catalogue(); }

// The left side is the room between the inset and the gap: a dock at 332 leaves 332 - 20 - 12 =
// 300 and the card still fits, at 331 it does not.
bool UpdateBannerController::fitsBeside(double dockLeft) { return dockLeft - kLeft - kGap >= kMinBesideWidth; }

// A dock at 500 leaves 468, which the maximum cuts to 380; one nearer than 32 would give a
// negative width and yields 0.
double UpdateBannerController::besideWidth(double dockLeft) {
    return std::max(0.0, std::min(kMaxWidth, dockLeft - kLeft - kGap));
}

// The inset is kept on both sides: a window 360 wide gives 320, and from 420 on the card stays at
// 380.
double UpdateBannerController::liftedWidth(double windowWidth) {
    return std::max(0.0, std::min(kMaxWidth, windowWidth - 2 * kLeft));
}

double UpdateBannerController::cardWidth(double dockLeft, double windowWidth) {
    return fitsBeside(dockLeft) ? besideWidth(dockLeft) : liftedWidth(windowWidth);
}

UpdateBannerController::View UpdateBannerController::view(const Inputs& inputs,
                                                          const std::optional<QString>& dismissedVersion, bool failed,
                                                          const AppLocalizations& texts) {
    View view;
    // A dismissal hides every row of that version, a running download included. An unset
    // dismissedVersion equals no version and hides nothing.
    if (!inputs.available || inputs.available->version() == dismissedVersion)
        return view;
    const QString version = inputs.available->version();
    view.closable = true;
    view.icon = QStringLiteral("download");
    if (inputs.progress) {
        view.row = Row::downloading;
        view.text = UpdateTexts::downloading(texts, *inputs.progress);
        view.progress = std::clamp(*inputs.progress, 0.0, 1.0);
        // dismiss() checks this flag too, so the card cannot be closed while the download runs.
        view.closable = false;
        return view;
    }
    // A failed installer start lands here too, before the restart rows: the release page is the way on.
    if (failed) {
        view.row = Row::failed;
        view.text = texts.wuFailed();
        view.button = texts.wsDownload();
        view.buttonEnabled = true;
        return view;
    }
    if (inputs.installerReady) {
        view.icon = QStringLiteral("restart");
        view.button = texts.wuRestart();
        view.row = inputs.transferBusy ? Row::readyBusy : Row::ready;
        view.text = UpdateTexts::ready(texts, inputs.transferBusy);
        // A busy transfer keeps the button in place with its label and only disables it;
        // activate() relies on this flag to refuse.
        view.buttonEnabled = !inputs.transferBusy;
        return view;
    }
    view.button = texts.wuUpdate();
    view.row = inputs.transferBusy ? Row::availableBusy : Row::available;
    view.text =
        inputs.transferBusy
            ? CatalogueTexts::joinRuns(texts, {texts.wuAvailable(version), texts.wuAfterTransfer()}, u" \u00B7 ")
            : texts.wuAvailable(version);
    view.buttonEnabled = !inputs.transferBusy;
    return view;
}

void UpdateBannerController::show(const Inputs& inputs) {
    _inputs = inputs;
    _rebuild();
}

void UpdateBannerController::_read() {
    // Without a service these three values stay as show() set them.
    if (_service) {
        _inputs.available = _service->available();
        _inputs.progress = _service->downloadProgress();
        _inputs.installerReady = _service->downloadedInstaller().has_value();
    }
    if (_send && _receive)
        _inputs.transferBusy = winTransferBusy(_send->state(), _receive->state());
    else if (_send)
        _inputs.transferBusy = _send->state().isRunning();
}

void UpdateBannerController::_rebuild() {
    _view = view(_inputs, _dismissed, _failed, _texts());
    // The publisher compares property values, so a rebuild that changes nothing visible sends no
    // signals.
    _publisher.publish(*this);
}

void UpdateBannerController::_setFailed(bool failed) {
    if (_failed == failed)
        return;
    _failed = failed;
    _rebuild();
}

QString UpdateBannerController::closeTip() const { return _texts().wtClose(); }

void UpdateBannerController::activate() {
    // The transfer state may have moved since the card was drawn: read it again before installing.
    _read();
    _rebuild();
    // The hidden, downloading and both busy rows have a disabled button and end here, so the
    // switch gets only ready, failed and available.
    if (!_view.buttonEnabled || !_inputs.available)
        return;
    switch (_view.row) {
    case Row::ready: {
        if (!_actions) {
            _setFailed(true);
            break;
        }
        // A changed installer is gone by now: the failed row offers the release page instead.
        QPointer<UpdateBannerController> self(this);
        _actions->restart([self](WinUpdateService::RestartOutcome outcome) {
            const bool failed = outcome == WinUpdateService::RestartOutcome::Failed ||
                                outcome == WinUpdateService::RestartOutcome::InstallerChanged;
            if (self && failed)
                self->_setFailed(true);
        });
        break;
    }
    case Row::failed:
        if (_actions)
            _actions->openReleasePage(*_inputs.available);
        break;
    case Row::available: {
        _setFailed(false);
        if (!_actions) {
            _setFailed(true);
            break;
        }
        QPointer<UpdateBannerController> self(this);
        // Only a failure is handled here: progress and the finished installer reach the card
        // through the service's signals.
        _actions->download(*_inputs.available, [self](bool ok) {
            if (self && !ok)
                self->_setFailed(true);
        });
        break;
    }
    default:
        break;
    }
}

void UpdateBannerController::dismiss() {
    if (!_inputs.available || !_view.closable)
        return;
    // The version is stored rather than a flag: after 1.4 is closed, rereading 1.4 keeps the card
    // hidden, while an offer of 1.5 shows it again.
    _dismissed = _inputs.available->version();
    _rebuild();
}

} // namespace lumadrop
