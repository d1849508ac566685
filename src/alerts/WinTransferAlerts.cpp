/*
 * Receive and send changes arrive separately; each is stored, may raise a toast on a phase change,
 * and then leads to one recomputed taskbar value. Toasts pass the gate and the window check first,
 * the taskbar does not. Clicks come back later through callbacks that hold a guarded pointer, so a
 * click after this object is gone does nothing. The request toast is the only one whose handle is
 * kept, since it has to be closed when the request is settled.
 */
#include "alerts/WinTransferAlerts.h"

#include "alerts/NotificationService.h"
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "platform/AlertWindow.h"
#include "platform/TaskbarProgress.h"
#include "receive/WinReceiveNotifier.h"
#include "send/TransferBytesFormat.h"
#include "send/WinSendBatchNotifier.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace lumadrop {

namespace {

constexpr QStringView kSeparator = u" \u00B7 ";
const QString kPlainTitle = QStringLiteral("Lumadrop");

// True only on the change into the phase, so later updates within it do not repeat a toast. A
// first value that is already in the phase counts as entering it.
bool entered(const std::optional<WinReceiveState>& previous, const WinReceiveState& next, WinReceivePhase phase) {
    return next.phase() == phase && (!previous || previous->phase() != phase);
}

} // namespace

// Both states are read at the start, so that the first change told from one side can already be
// combined with the other's.
WinTransferAlerts::WinTransferAlerts(WinReceiveNotifier& receive, WinSendBatchNotifier& send,
                                     const NotificationService& gate, DesktopNotifications& toasts,
                                     TaskbarProgress& taskbar, AlertWindow& window, OpenLocation openLocation,
                                     QObject* parent)
    : QObject(parent)
    , _receive(receive)
    , _send(send)
    , _gate(gate)
    , _toasts(toasts)
    , _taskbar(taskbar)
    , _window(window)
    , _openLocation(std::move(openLocation))
    , _receiveState(receive.state())
    , _sendState(send.state()) {}

WinTransferAlerts::~WinTransferAlerts() = default;

void WinTransferAlerts::onReceiveChanged(const std::optional<WinReceiveState>& previous, const WinReceiveState& next) {
    // Stored before anything else, as the taskbar update reads the stored state and not the
    // argument.
    _receiveState = next;
    if (entered(previous, next, WinReceivePhase::PendingRequest))
        _showRequest(next);
    // Any way out of the waiting phase closes the toast, whether the answer came from the toast,
    // the window or elsewhere.
    if (previous && previous->phase() == WinReceivePhase::PendingRequest &&
        next.phase() != WinReceivePhase::PendingRequest)
        _closeRequest();
    if (entered(previous, next, WinReceivePhase::Done))
        _showReceiveResult(previous, next);
    _updateTaskbar();
}

void WinTransferAlerts::onSendChanged(const std::optional<WinSendBatchState>& previous, const WinSendBatchState& next) {
    _sendState = next;
    // One toast per finished batch: further changes of a batch that was already finished say
    // nothing. A retry that runs and finishes again is told anew.
    if (next.isFinished() && (!previous || !previous->isFinished()))
        _showSendResult(next);
    _updateTaskbar();
}

void WinTransferAlerts::dispose() {
    _closeRequest();
    _setTaskbar(kTaskbarNone);
}

void WinTransferAlerts::_showRequest(const WinReceiveState& state) {
    if (!state.request() || !_mayShow())
        return;
    const IncomingRequestInfo& request = *state.request();
    const AppLocalizations& l = _l();
    DesktopToast toast;
    // The order matters: _onRequestActivated takes index 0 as accept and any other button as
    // decline.
    toast.buttons = {l.accept(), l.decline()};
    if (_gate.showsPreview()) {
        QStringList names;
        for (const TransferFileInfo& file : request.files)
            names.append(file.name);
        const QString summary =
            state.isFolder() ? (request.roots.isEmpty()
                                    ? l.wtFolderCount(1)
                                    : CatalogueTexts::treeSummary(l, request.roots, request.fileCount(), kSeparator))
                             : CatalogueTexts::transferCategorySummary(l, names, false, kSeparator);
        toast.title = l.wtWantsToSend(request.senderName);
        toast.body = CatalogueTexts::joinRuns(
            l, {summary, TransferBytesFormat::formatTransferBytes(request.totalSize())}, kSeparator);
    } else {
        // With previews off, neither the sender nor the files are named.
        toast.title = kPlainTitle;
        toast.body = l.ntNewActivity();
    }
    // A close may come before the toast reaches the desktop: the handle is known at once.
    const QPointer<WinTransferAlerts> self(this);
    // The callback has to know its own toast's handle, but show() returns it only after the
    // callback is handed over. Both share this cell, which is filled on return.
    const auto handle = std::make_shared<DesktopNotifications::Handle>(0);
    *handle = _toasts.show(toast, [self, handle](int index) {
        if (self)
            self->_onRequestActivated(*handle, index);
    });
    _requestToast = *handle;
}

void WinTransferAlerts::_onRequestActivated(DesktopNotifications::Handle handle, int index) {
    // A toast that is no longer the shown request's (answered elsewhere meanwhile) answers nothing, so a
    // late click cannot answer the next request.
    if (_requestToast != handle) {
        // Clicking the body of an outdated toast still opens the window, since that answers
        // nothing.
        if (index == DesktopNotifications::kBody)
            _window.bringToFront();
        return;
    }
    if (index == DesktopNotifications::kBody) {
        _window.bringToFront();
    } else if (index == 0) {
        _receive.accept(false);
        _window.bringToFront();
    } else {
        _receive.decline();
    }
}

void WinTransferAlerts::_closeRequest() {
    if (!_requestToast)
        return;
    const DesktopNotifications::Handle handle = *_requestToast;
    // Forgotten before the toast is closed, so that an activation arriving during close() no
    // longer matches and cannot answer the request.
    _requestToast.reset();
    _toasts.close(handle);
}

void WinTransferAlerts::_showReceiveResult(const std::optional<WinReceiveState>& previous,
                                           const WinReceiveState& next) {
    // Only a transfer that was under way has a result to tell; a request that goes straight from
    // waiting to done gets no toast.
    if (!previous || previous->phase() != WinReceivePhase::Receiving)
        return;
    const bool textReceived = next.note() == WinReceiveNote::TextReceived;
    const bool cancelledBySender = next.note() == WinReceiveNote::CancelledBySender;
    // Of the unsuccessful ends, only the sender's cancellation is announced.
    if (!next.succeeded() && !cancelledBySender)
        return;
    if (!_mayShow())
        return;
    const AppLocalizations& l = _l();
    const QString name = next.request() ? next.request()->senderName : QString();
    const bool preview = _gate.showsPreview();
    DesktopToast toast;
    toast.title = preview ? (next.succeeded() ? l.wtReceivedFrom(name) : l.wtReceivingFrom(name)) : kPlainTitle;
    toast.body = l.ntNewActivity();
    std::function<void(int)> onButton;
    if (!next.succeeded()) {
        if (preview)
            toast.body = l.wtCancelledBySender();
    } else if (textReceived) {
        if (preview)
            toast.body = l.wtTextReceived();
    } else {
        if (preview) {
            // The request's own count is preferred; the state's count serves when there is no
            // request. A folder counts as one item, however many files it holds.
            const qint64 items = next.request() ? next.request()->fileCount() : next.fileCount();
            const QString count = next.isFolder() ? l.wtFolderCount(1) : l.wtItemCount(items);
            toast.body = CatalogueTexts::joinRuns(
                l, {count, TransferBytesFormat::formatTransferBytes(next.totalBytes())}, kSeparator);
        }
        toast.buttons = {l.wtShowInFolder()};
        // Copied now, because the state may describe another transfer by the time the button is
        // clicked.
        const QString savedPath = next.savedPathText();
        onButton = [open = _openLocation, savedPath](int) {
            if (open)
                open(savedPath);
        };
    }
    _show(toast, std::move(onButton));
}

void WinTransferAlerts::_showSendResult(const WinSendBatchState& state) {
    QList<WinDeviceSend> failed;
    QList<WinDeviceSend> sent;
    for (const WinDeviceSend& send : state.sends) {
        if (send.phase == WinDeviceSendPhase::Failed)
            failed.append(send);
        else if (send.phase == WinDeviceSendPhase::Sent)
            sent.append(send);
    }
    // A batch in which no device ended as sent or failed has nothing to report.
    if ((failed.isEmpty() && sent.isEmpty()) || !_mayShow())
        return;
    const AppLocalizations& l = _l();
    DesktopToast toast;
    std::function<void(int)> onButton;
    // Failures win over successes; previews do not apply to send results.
    if (!failed.isEmpty()) {
        // With one failure among three devices the title names that device; with two it gives the
        // number. The devices that succeeded are not mentioned.
        toast.title =
            failed.size() == 1 ? l.ntCouldNotSendTo(failed.first().device.name) : l.wtTransfersFailed(failed.size());
        toast.body = l.wtDidNotFinish();
        toast.buttons = {l.wtTryAgain()};
        const QPointer<WinTransferAlerts> self(this);
        onButton = [self](int) {
            if (!self)
                return;
            self->_send.retryFailed();
            self->_window.bringToFront();
        };
    } else {
        toast.title = sent.size() == 1 ? l.ntSentTo(sent.first().device.name) : l.wtSentToDevices(sent.size());
        toast.body = l.wtItemCount(state.itemCount);
    }
    _show(toast, std::move(onButton));
}

void WinTransferAlerts::_updateTaskbar() {
    const WinReceiveState& receive = _receiveState;
    const WinSendBatchState& send = _sendState;
    // A receive under way takes precedence over a running batch, and with neither the indicator is
    // removed.
    double value = kTaskbarNone;
    if (receive.phase() == WinReceivePhase::Receiving) {
        value = std::clamp(receive.progress(), 0.0, 1.0);
    } else if (send.isRunning()) {
        const bool transferring = std::any_of(send.sends.begin(), send.sends.end(), [](const WinDeviceSend& s) {
            return s.phase == WinDeviceSendPhase::Sending;
        });
        if (transferring) {
            // The mean over all devices, including those waiting or done: progress of 1.0, 0.5 and
            // 0 shows as 0.5. The list cannot be empty here, as at least one device is sending.
            double sum = 0;
            for (const WinDeviceSend& s : send.sends)
                sum += s.progress;
            value = sum / send.sends.size();
        } else {
            value = kTaskbarBusy;
        }
    }
    // Compared with the value last shown, not last computed, so small steps add up: after 0.500,
    // 0.506 is skipped and 0.511 is shown. The busy and none values lie a whole unit or more from
    // any fraction between 0 and 1, so switching to or from them passes.
    if (_lastTaskbarValue && std::abs(*_lastTaskbarValue - value) < kTaskbarStep)
        return;
    _setTaskbar(value);
}

void WinTransferAlerts::_setTaskbar(double value) {
    _lastTaskbarValue = value;
    _taskbar.setProgress(value);
}

bool WinTransferAlerts::_mayShow() const { return _gate.allowsTransferAlerts() && !_window.isInFront(); }

// Used for the result toasts. A click on the body opens the window; a button runs the given
// action, if there is one.
DesktopNotifications::Handle WinTransferAlerts::_show(const DesktopToast& toast, std::function<void(int)> onButton) {
    const QPointer<WinTransferAlerts> self(this);
    return _toasts.show(toast, [self, onButton = std::move(onButton)](int index) {
        if (!self)
            return;
        if (index == DesktopNotifications::kBody)
            self->_window.bringToFront();
        else if (onButton)
            onButton(index);
    });
}

const AppLocalizations& WinTransferAlerts::_l() const { return _gate.l10n(); }

} // namespace lumadrop
