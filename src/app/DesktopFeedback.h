#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWindow;

namespace lumadrop {

class AppServices;
class DesktopNotifications;
class NotificationService;
class QtAlertWindow;
class QtClosableWindow;
class SoundService;
class TaskbarProgress;
class TrayIcon;
class WinNotificationSound;
class WinTransferAlerts;
class WinTrayService;

// The app's presence outside its window: toasts and taskbar progress for transfers, the transfer sounds,
// and the tray with close-to-tray. Built once the services are up; the window and the services outlive it.
class DesktopFeedback : public QObject {
    Q_OBJECT
public:
    DesktopFeedback(AppServices& services, QWindow& window, QObject* parent = nullptr);
    ~DesktopFeedback() override;

    // Sets up the tray icon and the window's close handling.
    void initTray();
    // The first update check, and the checks when the network comes back.
    void startUpdateChecks();
    // What a toast's "Show in folder" calls (the window's, which says when it fails); until set, the
    // desktop's opener with no word on failure.
    void setReceivedOpener(std::function<void(const QString& path)> open) { _openReceived = std::move(open); }

    WinTrayService& tray() { return *_tray; }
    WinNotificationSound& sound() { return *_sound; }

private:
    AppServices& _services;
    std::unique_ptr<DesktopNotifications> _toasts;
    std::unique_ptr<TaskbarProgress> _taskbar;
    std::unique_ptr<TrayIcon> _trayIcon;
    std::unique_ptr<QtAlertWindow> _front;
    std::unique_ptr<QtClosableWindow> _closable;
    std::unique_ptr<NotificationService> _gate;
    std::unique_ptr<SoundService> _soundService;
    std::unique_ptr<WinNotificationSound> _sound;
    std::unique_ptr<WinTransferAlerts> _alerts;
    std::unique_ptr<WinTrayService> _tray;
    std::function<void(const QString&)> _openReceived;
};

} // namespace lumadrop
