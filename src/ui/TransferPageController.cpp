/*
 * Presents the state of an incoming transfer to the page as plain strings and numbers. It keeps no
 * copy: each getter asks the receive notifier again, and the notifier's changed signal is passed
 * on as receiveChanged. The page's answers go the other way, straight to the notifier. With no
 * notifier, the getters return idle, empty or zero values and the answers do nothing.
 */
#include "ui/TransferPageController.h"

#include "app/AppContext.h"
#include "app/AppStateHolders.h"
#include "composition/AppServices.h"
#include "identity/DeviceNameUtils.h"
#include "receive/WinReceiveNotifier.h"
#include "send/TransferBytesFormat.h"

namespace lumadrop {

namespace {

// Folds the null checks on context and holders into one, so callers have a single pointer to test.
WinReceiveNotifier* receiveOf(AppContext* context) {
    AppStateHolders* holders = context ? context->holders() : nullptr;
    return holders ? holders->receive() : nullptr;
}

} // namespace

TransferPageController::TransferPageController(QObject* parent)
    : TransferPageController(AppContext::instance(), parent) {}

TransferPageController::TransferPageController(AppContext* context, QObject* parent)
    : QObject(parent)
    , _context(context) {
    // Signal is joined to signal, and only here: the notifier must already exist when the
    // controller is built for its changes to reach the page.
    if (WinReceiveNotifier* receive = receiveOf(_context))
        connect(receive, &WinReceiveNotifier::changed, this, &TransferPageController::receiveChanged);
}

QString TransferPageController::deviceName() const {
    AppServices* services = _context ? _context->services() : nullptr;
    if (!services)
        return {};
    const Result<QString> name = services->deviceNames().getDeviceName();
    // A failed lookup shows as an empty name; the error itself is not passed on.
    return name.ok() ? name.value() : QString();
}

QString TransferPageController::phase() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    // A missing notifier is treated as Idle, so the page gets a valid phase name in that case too.
    switch (receive ? receive->state().phase() : WinReceivePhase::Idle) {
    case WinReceivePhase::PendingRequest:
        return QStringLiteral("pendingRequest");
    case WinReceivePhase::Receiving:
        return QStringLiteral("receiving");
    case WinReceivePhase::Done:
        return QStringLiteral("done");
    case WinReceivePhase::Idle:
        break;
    }
    return QStringLiteral("idle");
}

QString TransferPageController::senderName() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    // The request can be absent, so it is tested before it is dereferenced; fileCount and
    // totalSize do the same.
    return receive && receive->state().request() ? receive->state().request()->senderName : QString();
}

int TransferPageController::fileCount() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    return receive && receive->state().request() ? static_cast<int>(receive->state().request()->files.size()) : 0;
}

QString TransferPageController::totalSize() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    if (!receive || !receive->state().request())
        return {};
    return TransferBytesFormat::formatTransferBytes(receive->state().request()->totalSize());
}

int TransferPageController::secondsLeft() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    return receive ? receive->state().secondsLeft() : 0;
}

double TransferPageController::progress() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    return receive ? receive->state().progress() : 0;
}

bool TransferPageController::succeeded() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    return receive && receive->state().succeeded();
}

QString TransferPageController::savedPath() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    return receive ? receive->state().savedPath().value_or(QString()) : QString();
}

QString TransferPageController::noteKey() const {
    WinReceiveNotifier* receive = receiveOf(_context);
    // The key is given out only in the Done phase; in the others it stays empty whatever the state
    // holds.
    return receive && receive->state().phase() == WinReceivePhase::Done ? receive->state().noteMessageKey() : QString();
}

// Nothing is changed or signalled here: the page sees the outcome once the notifier emits changed.
// decline and dismiss work the same way.
void TransferPageController::accept() {
    if (WinReceiveNotifier* receive = receiveOf(_context))
        receive->accept();
}

void TransferPageController::decline() {
    if (WinReceiveNotifier* receive = receiveOf(_context))
        receive->decline();
}

void TransferPageController::dismiss() {
    if (WinReceiveNotifier* receive = receiveOf(_context))
        receive->reset();
}

} // namespace lumadrop
