/*
 * Switches between the transfer and settings pages and reacts to incoming transfers and to the
 * server's state. Receive changes arrive in onReceiveChanged, which compares the previous phase
 * with the next, so a reaction runs on entering a phase and not on later updates within it. Server
 * results arrive through setServerState, and the title and reason for a failed start are worked
 * out from the stored result on each read. A received item that cannot be shown ends in a notice
 * signal.
 */
#include "ui/ShellController.h"

#include "l10n/AppLocalizations.h"
#include "receive/WinReceiveNotifier.h"
#include "settings/GeneralPrefsNotifier.h"

#include <QFileInfo>

#include <algorithm>

namespace lumadrop {

ShellController::ShellController(WinReceiveNotifier* receive, GeneralPrefsNotifier* general,
                                 const PreferencesStore* preferences, ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _general(general)
    , _preferences(preferences)
    , _textSource(texts) {
    if (receive) {
        // Copied before connecting, so showReceivedItem knows the current transfer even if no
        // change ever arrives.
        _incoming = receive->state();
        connect(receive, &WinReceiveNotifier::changed, this, &ShellController::onReceiveChanged);
    }
    // The title, reason and retry label come from the catalogue and share this signal, so one emit
    // makes QML read them all again.
    _textSource.follow(this, [this] { Q_EMIT receiveAvailabilityChanged(); });
}

ShellController::~ShellController() = default;

void ShellController::enter(int index) { _setPage(std::clamp(index, 0, 1)); }

void ShellController::setServerState(bool running, const std::optional<ServerStartFailure>& failure) {
    // A failure passed along with running = true is dropped, so no stale reason stays stored
    // beside a running server.
    const std::optional<ServerStartFailure> reason = running ? std::optional<ServerStartFailure>() : failure;
    const bool runningChanged = running != _serverRunning;
    // The first call gets through even when nothing differs: _serverRunning starts as false, so a
    // first failed start with no reason changes only _serverTried, and that alone turns
    // cantReceive true.
    if (!runningChanged && _serverTried && reason == _serverFailure)
        return;
    // All three fields are set before the signals, so a handler never reads half of the new state.
    _serverTried = true;
    _serverRunning = running;
    _serverFailure = reason;
    if (runningChanged)
        Q_EMIT serverRunningChanged();
    Q_EMIT receiveAvailabilityChanged();
}

QString ShellController::cantReceiveTitle() const { return _textSource.catalogue().wtCantReceive(); }

QString ShellController::cantReceiveReason() const {
    if (!cantReceive() || !_serverFailure)
        return {};
    const AppLocalizations& texts = _textSource.catalogue();
    switch (_serverFailure->kind) {
    case ServerStartFailure::Kind::PortInUse:
        return texts.wtCantReceivePortInUse(QString::number(_serverFailure->port));
    case ServerStartFailure::Kind::ListenError:
        return texts.wtCantReceiveListenError(_serverFailure->systemText);
    case ServerStartFailure::Kind::NoIdentity:
        return texts.wtCantReceiveNoIdentity();
    }
    return {};
}

QString ShellController::retryReceivingLabel() const { return _textSource.catalogue().wtTryAgain(); }

void ShellController::retryReceiving() {
    // Does nothing while the server runs, before a first try, or with no callback set.
    if (cantReceive() && _retryReceiving)
        _retryReceiving();
}

void ShellController::_setPage(int index) {
    if (index == _pageIndex)
        return;
    _pageIndex = index;
    Q_EMIT pageIndexChanged();
}

void ShellController::openSettings() { _setPage(1); }

void ShellController::backToTransfer() { _setPage(0); }

bool ShellController::escapePressed(bool inTextInput, bool dialogOpen) {
    if (_pageIndex != 1 || inTextInput || dialogOpen)
        return false;
    backToTransfer();
    return true;
}

// Climbs the visual parents, since the focus may sit on a child of the field; null gives false.
// inherits() matches by class name and accepts subclasses too.
bool ShellController::isInTextInput(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return true;
    }
    return false;
}

bool ShellController::handleEscape(QQuickItem* focused, bool dialogOpen) {
    return escapePressed(isInTextInput(focused), dialogOpen);
}

void ShellController::onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next) {
    _incoming = next;
    // Only the step into PendingRequest counts: a further update in that phase does not pull the
    // user back from settings.
    if (next.phase() == WinReceivePhase::PendingRequest && previous.phase() != WinReceivePhase::PendingRequest) {
        backToTransfer();
        // The arrival sound joins here once sounds exist.
    }
    if (next.phase() == WinReceivePhase::Done && next.succeeded() && previous.phase() != WinReceivePhase::Done) {
        // The completion sound joins here once sounds exist.
        const bool openOnComplete = _general && _general->state().openOnComplete;
        if (openOnComplete)
            openReceivedLocation(next.savedPath().value_or(QString()));
    }
}

void ShellController::openReceivedLocation(const QString& path) {
    // The opener is built per call, so a desktop given to setDesktop takes effect from the next
    // opening.
    if (!ReceivedLocationOpener(_preferences, _desktop).open(path))
        Q_EMIT notice(_textSource.catalogue().wtReceivedOpenFailed(), QStringLiteral("error"), kNoticeMs);
}

void ShellController::showReceivedItem() {
    const AppLocalizations& texts = _textSource.catalogue();
    const QString path = _incoming.savedPathText();
    if (path.isEmpty()) {
        Q_EMIT notice(texts.wtReceivedLocationUnavailable(), QStringLiteral("error"), kNoticeMs);
        return;
    }
    if (!QFileInfo::exists(path)) {
        Q_EMIT notice(texts.wtReceivedMoved(), QStringLiteral("info"), kNoticeMs);
        return;
    }
    // An item still in place is shown as it is, never replaced by the save folder.
    openReceivedLocation(path);
}

} // namespace lumadrop
