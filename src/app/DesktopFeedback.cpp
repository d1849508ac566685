/*
 * Connects the services' state changes to what the user notices outside the window: toasts,
 * taskbar progress, sounds and the tray. The constructor builds the platform pieces, then the
 * alerts and tray that borrow them, and finally registers hooks in the services. Those hooks reach
 * back into this object, so the destructor clears them while its members still exist. The tray and
 * the update checks wait for separate calls, initTray() and startUpdateChecks().
 */
#include "app/DesktopFeedback.h"

#include "alerts/NotificationService.h"
#include "alerts/SoundService.h"
#include "alerts/WinNotificationSound.h"
#include "alerts/WinTransferAlerts.h"
#include "alerts/WinTrayService.h"
#include "composition/AppServices.h"
#include "platform/DesktopNotifications.h"
#include "platform/QtAlertWindow.h"
#include "platform/QtClosableWindow.h"
#include "platform/SoundPlayer.h"
#include "platform/TaskbarProgress.h"
#include "platform/TrayIcon.h"
#include "receive/WinReceiveNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "ui/ReceivedLocationOpener.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QWindow>

namespace lumadrop {

// Members are initialised in declaration order, and _alerts and _tray are declared after the
// objects they are given. Destruction runs in reverse, so both go before the toasts, gate and
// window adapters they use; keep that order when adding members.
DesktopFeedback::DesktopFeedback(AppServices& services, QWindow& window, QObject* parent)
    : QObject(parent)
    , _services(services)
    , _toasts(DesktopNotifications::createDefault())
    , _taskbar(TaskbarProgress::createDefault())
    , _trayIcon(TrayIcon::createDefault())
    , _front(std::make_unique<QtAlertWindow>(&window))
    , _closable(std::make_unique<QtClosableWindow>(&window))
    , _gate(
          std::make_unique<NotificationService>(&services.notificationPrefs(), &services.language(), services.clock()))
    , _soundService(std::make_unique<SoundService>(services.preferences()))
    , _sound(std::make_unique<WinNotificationSound>(services.preferences(), &SoundPlayer::createDefault)) {
    _soundService->init();
    const PreferencesStore* preferences = &services.preferences();
    _alerts = std::make_unique<WinTransferAlerts>(services.receiveState(), services.sendBatch(), *_gate, *_toasts,
                                                  *_taskbar, *_front, [this, preferences](const QString& path) {
                                                      // Looked up on each call, not at construction, so an
                                                      // opener set later through setReceivedOpener() still
                                                      // takes effect.
                                                      if (_openReceived)
                                                          _openReceived(path);
                                                      else
                                                          ReceivedLocationOpener(preferences).open(path);
                                                  });
    // Leaving the event loop is the exit: the services then stop as at any other end.
    _tray = std::make_unique<WinTrayService>(services.preferences(), *_gate, *_trayIcon, *_closable, *_front, *_toasts,
                                             [] { QCoreApplication::exit(0); });

    // One connection serves both, so the alerts handle a change before the sound does, and both
    // get the same previous and next states.
    connect(&services.receiveState(), &WinReceiveNotifier::changed, this,
            [this](const WinReceiveState& previous, const WinReceiveState& next) {
                _alerts->onReceiveChanged(previous, next);
                _sound->onReceiveChanged(previous, next);
            });
    connect(&services.sendBatch(), &WinSendBatchNotifier::changed, this,
            [this](const WinSendBatchState& previous, const WinSendBatchState& next) {
                _alerts->onSendChanged(previous, next);
            });
    // Sending has no state-driven sound here: the batch asks for its completion sound through a
    // signal of its own.
    connect(&services.sendBatch(), &WinSendBatchNotifier::completionSoundRequested, this,
            [this] { _sound->play(WinSoundEvent::Complete); });
    // The menu texts are fixed when the menu is handed over, so a language change needs a new
    // menu.
    connect(&services.language(), &LanguageNotifier::changed, this, [this] { _tray->refreshMenu(); });
    // Lets a change of the preference reach the window at once; the value stored earlier is read
    // in the tray's init().
    services.generalPrefs().setCloseToTrayHook([this](bool enabled) { _tray->setCloseToTray(enabled); });

    // Updates: the toast and its click, the browser for release pages, and the tray's exit for the restart.
    services.update().setDesktop(_toasts.get(), _front.get());
    services.updateActions().setOpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // Goes through quitNow(), so the icon is taken down before the event loop ends.
    services.updateActions().setQuit([this] { _tray->quitNow(); });
}

void DesktopFeedback::startUpdateChecks() {
    _services.update().checkForUpdate();
    _services.update().startConnectivityWatch();
}

// The services outlive this object, and two of the hooks capture this to reach _tray. Clearing
// them here, before the members are destroyed, keeps a later preference change or update from
// calling into a tray that is gone.
DesktopFeedback::~DesktopFeedback() {
    _services.updateActions().setQuit({});
    _services.update().setDesktop(nullptr, nullptr);
    _services.generalPrefs().setCloseToTrayHook({});
    _alerts->dispose();
}

void DesktopFeedback::initTray() {
    // Closing the window is the tray's to handle (hide, or quit through it).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    _tray->init();
}

} // namespace lumadrop
