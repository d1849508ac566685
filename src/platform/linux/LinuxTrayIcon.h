#pragma once

#include "platform/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace lumadrop {

class QtTrayIcon;
class StatusNotifierTrayIcon;

// The tray on a Linux desktop, followed while the app runs. Qt serves it when it can: through its own
// StatusNotifierItem when a watcher was on the session bus as the process made its first tray icon (Qt
// decides that once per process, and re-registers by itself when the watcher restarts), else through the
// X11 system tray. A watcher that appears after Qt's decision gets our own StatusNotifierItem.
class LinuxTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
public:
    // How often the X11 tray is looked for while Qt's tray is not on the session bus (X11 sessions only):
    // Qt announces no change of it. One round trip to the X server each time.
    static constexpr std::chrono::milliseconds kX11TrayPollInterval{2000};

    explicit LinuxTrayIcon(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~LinuxTrayIcon() override;

    bool setIcon() override;
    bool setTooltip(const QString& text) override;
    bool setMenu(const QList<TrayMenuEntry>& entries) override;
    bool listen(Listener listener) override;
    void popUpMenu() override;
    bool destroy(int waitMs) override;
    bool available() const override { return _backend != Backend::none; }
    void watchAvailability(std::function<void(bool available)> changed) override { _changed = std::move(changed); }

private:
    enum class Backend { none, qt, statusNotifier };

    Backend _pick() const;
    void _update();
    TrayIcon* _active() const;

    QDBusConnection _bus;
    std::unique_ptr<QtTrayIcon> _qt;
    std::unique_ptr<StatusNotifierTrayIcon> _item;
    QDBusServiceWatcher _watcher;
    QTimer _x11Poll;
    // Qt's tray icons are StatusNotifierItems (decided as the first was made).
    bool _qtOnBus = false;
    bool _watcherPresent = false;
    // Qt has a tray to show its icon in (its StatusNotifierItem's watcher, or the X11 tray).
    bool _qtTray = false;
    Backend _backend = Backend::none;
    std::function<void(bool)> _changed;
};

} // namespace lumadrop
