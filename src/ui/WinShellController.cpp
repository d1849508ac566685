#include "ui/WinShellController.h"

#include "app/AppContext.h"
#include "app/AppStateHolders.h"
#include "composition/AppServices.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/WinDiscoveryService.h"
#include "receive/WinLocalServerService.h"
#include "receive/WinReceiveNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/WinHistoryRetirementService.h"
#include "ui/ReceivedLocationOpener.h"

#include <QPointer>

#include <algorithm>

namespace lumadrop {

WinShellController::WinShellController(QObject* parent) : WinShellController(AppContext::instance(), parent) {}

WinShellController::WinShellController(AppContext* context, QObject* parent) : QObject(parent), _context(context) {}

WinShellController::~WinShellController() {
    if (!_started || !_context)
        return;
    if (AppServices* services = _context->services())
        services->server().stop();
}

void WinShellController::setInitialIndex(int index) {
    if (index == _initialIndex)
        return;
    _initialIndex = index;
    Q_EMIT initialIndexChanged();
    if (!_started)
        _setPage(std::clamp(index, 0, 1));
}

void WinShellController::componentComplete() {
    _setPage(std::clamp(_initialIndex, 0, 1));
    _started = true;
    AppServices* services = _context ? _context->services() : nullptr;
    if (!services)
        return;
    WinHistoryRetirementService(services->secrets(), services->preferences()).clearLegacyData();
    // Peers find this device once it can answer them: discovery starts when the server has started
    // (until the main screen takes that over) and runs until the process ends.
    services->server().start([self = QPointer<WinShellController>(this), services] {
        // Watching the nearby list starts discovery and keeps the list following it, for the life of
        // the window: before the server runs, peers would be told of a port nobody answers on.
        if (self && !self->_watchingDevices) {
            self->_watchingDevices = true;
            services->discoveredDevices().watch();
        }
        if (self)
            Q_EMIT self->serverRunningChanged();
    });
    if (AppStateHolders* holders = _context->holders(); holders && holders->receive()) {
        connect(holders->receive(), &WinReceiveNotifier::changed, this, &WinShellController::onReceiveChanged);
        // The shell is where incoming requests are answered, for the life of the window.
        holders->receive()->watch();
    }
}

bool WinShellController::serverRunning() const {
    AppServices* services = _context ? _context->services() : nullptr;
    return services && services->server().isRunning();
}

void WinShellController::_setPage(int index) {
    if (index == _pageIndex)
        return;
    _pageIndex = index;
    Q_EMIT pageIndexChanged();
}

void WinShellController::openSettings() { _setPage(1); }

void WinShellController::backToTransfer() { _setPage(0); }

bool WinShellController::escapePressed(bool inTextInput, bool dialogOpen) {
    if (_pageIndex != 1 || inTextInput || dialogOpen)
        return false;
    backToTransfer();
    return true;
}

bool WinShellController::isInTextInput(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return true;
    }
    return false;
}

bool WinShellController::handleEscape(QQuickItem* focused, bool dialogOpen) {
    return escapePressed(isInTextInput(focused), dialogOpen);
}

void WinShellController::onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next) {
    if (next.phase() == WinReceivePhase::PendingRequest && previous.phase() != WinReceivePhase::PendingRequest) {
        backToTransfer();
        // The arrival sound joins here once sounds exist.
    }
    if (next.phase() == WinReceivePhase::Done && next.succeeded() && previous.phase() != WinReceivePhase::Done) {
        // The completion sound joins here once sounds exist.
        AppStateHolders* holders = _context ? _context->holders() : nullptr;
        const bool openOnComplete = holders && holders->general().state().openOnComplete;
        if (openOnComplete)
            openReceivedLocation(next.savedPath().value_or(QString()));
    }
}

void WinShellController::openReceivedLocation(const QString& path) {
    if (_opener) {
        _opener(path);
        return;
    }
    AppServices* services = _context ? _context->services() : nullptr;
    ReceivedLocationOpener(services ? &services->preferences() : nullptr).open(path);
}

} // namespace lumadrop
