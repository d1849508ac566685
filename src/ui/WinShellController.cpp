/*
 * Keeps track of which of two pages is shown, 0 for transfer and 1 for settings, and reacts to
 * incoming transfers. Navigation goes through _setPage(), which signals real changes only. Receive
 * changes arrive with the previous and the next state, so that reactions follow a change of phase
 * and not each update within it.
 */
#include "ui/WinShellController.h"

#include "receive/WinReceiveNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "ui/ReceivedLocationOpener.h"

#include <algorithm>

namespace lumadrop {

WinShellController::WinShellController(WinReceiveNotifier* receive, GeneralPrefsNotifier* general,
                                       const PreferencesStore* preferences, QObject* parent)
    : QObject(parent)
    , _general(general)
    , _preferences(preferences) {
    if (receive)
        connect(receive, &WinReceiveNotifier::changed, this, &WinShellController::onReceiveChanged);
}

WinShellController::~WinShellController() = default;

// An index outside the two pages goes to the nearest one: -1 gives 0 and 5 gives 1.
void WinShellController::enter(int index) { _setPage(std::clamp(index, 0, 1)); }

void WinShellController::setServerRunning(bool running) {
    if (running == _serverRunning)
        return;
    _serverRunning = running;
    Q_EMIT serverRunningChanged();
}

void WinShellController::_setPage(int index) {
    if (index == _pageIndex)
        return;
    _pageIndex = index;
    Q_EMIT pageIndexChanged();
}

void WinShellController::openSettings() { _setPage(1); }

void WinShellController::backToTransfer() { _setPage(0); }

// True means the key was used up; false leaves it to the caller, as on the transfer page.
bool WinShellController::escapePressed(bool inTextInput, bool dialogOpen) {
    if (_pageIndex != 1 || inTextInput || dialogOpen)
        return false;
    backToTransfer();
    return true;
}

bool WinShellController::isInTextInput(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        // Matched by class name because Qt Quick keeps these types private. Walking up the parents
        // also finds a focused item inside a field; a null item gives false.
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
    // A further update within Done does not open the location again.
    if (next.phase() == WinReceivePhase::Done && next.succeeded() && previous.phase() != WinReceivePhase::Done) {
        // The completion sound joins here once sounds exist.
        const bool openOnComplete = _general && _general->state().openOnComplete;
        if (openOnComplete)
            openReceivedLocation(next.savedPath().value_or(QString()));
    }
}

void WinShellController::openReceivedLocation(const QString& path) {
    // An opener that was set replaces the default entirely and gets the path unchanged, even when
    // it is empty.
    if (_opener) {
        _opener(path);
        return;
    }
    ReceivedLocationOpener(_preferences).open(path);
}

} // namespace lumadrop
