#pragma once

#include "platform/TrayIcon.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace lumadrop {

class AlertWindow;
class ClosableWindow;
class DesktopNotifications;
class NotificationService;
class PreferencesStore;

// The tray icon with its menu, what closing the window does (hide to the tray, or quit), the one-time
// explanation toast, and the process exit. Without a working tray closing always quits; the tray is
// followed while the app runs, so a tray that appears later is used from then on.
class WinTrayService : public QObject {
    Q_OBJECT
public:
    // Ends the process with status 0.
    using Exit = std::function<void()>;

    static constexpr const char* kOpenKey = "open";
    static constexpr const char* kQuitKey = "quit";
    static constexpr int kDestroyWaitMs = 1000;
    // The tooltip is the product name in every language.
    static constexpr const char* kTooltip = "Lumadrop";

    WinTrayService(PreferencesStore& store, const NotificationService& texts, TrayIcon& tray, ClosableWindow& window,
                   AlertWindow& front, DesktopNotifications& toasts, Exit exit, QObject* parent = nullptr);

    // The icon is in a tray now: closing may hide the window.
    bool trayReady() const { return _trayReady; }
    bool closeToTrayActive() const { return _closeToTray; }

    // Sets up the icon, the close handling and the watch on the tray once; later calls do nothing.
    void init();
    // Relabels the menu in the current language.
    void refreshMenu();
    void setCloseToTray(bool enabled);
    void onWindowClose();
    void quitNow();

    void onTrayEvent(TrayIcon::Event event);
    void onMenuEntry(int id);

Q_SIGNALS:
    // The tray appeared or went away (closing quits until it is back).
    void trayReadyChanged(bool ready);

private:
    struct MenuItem {
        int id;
        QString key;
    };

    void _onClose();
    void _explainTrayOnce();
    // Hands the icon, tooltip, menu and listener to the tray there is now.
    void _setUpIcon();
    void _onTrayChanged();

    PreferencesStore& _store;
    const NotificationService& _texts;
    TrayIcon& _tray;
    ClosableWindow& _window;
    AlertWindow& _front;
    DesktopNotifications& _toasts;
    Exit _exit;
    bool _initialised = false;
    bool _trayReady = false;
    // The stored choice, kept while there is no tray to act on it.
    bool _closeToTrayChosen = true;
    bool _closeToTray = true;
    // The menu last handed to the tray, for mapping clicks back to entries.
    QList<MenuItem> _menu;
    int _nextId = 1;
};

} // namespace lumadrop
