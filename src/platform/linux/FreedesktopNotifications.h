#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

namespace lumadrop {

// Toasts through the desktop's notification server (org.freedesktop.Notifications). Buttons are sent
// only to a server that lists "actions"; a click on the body is the "default" action. Every call is
// asynchronous and nothing waits for the server, which may be missing.
class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kAppName = "Lumadrop";
    // The desktop entry's name without ".desktop": the desktop groups the toasts under the app.
    static constexpr const char* kDesktopEntry = "lumadrop";
    static constexpr const char* kDefaultAction = "default";

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~FreedesktopNotifications() override;

    Handle show(const DesktopToast& toast, Activated activated) override;
    void close(Handle handle) override;

    // The action key of the button at index ("button-0").
    static QString buttonAction(int index);

private Q_SLOTS:
    void _onActionInvoked(uint id, const QString& action);
    void _onClosed(uint id, uint reason);

private:
    struct Entry {
        Activated activated;
        std::optional<uint> serverId;
        bool answered = false;
    };

    // Runs next once the server's capabilities are known (or known to be unavailable).
    void _withCapabilities(std::function<void()> next);
    void _notify(Handle handle, const DesktopToast& toast);
    std::optional<Handle> _handleOf(uint serverId) const;

    QDBusConnection _bus;
    std::map<Handle, Entry> _entries;
    std::optional<bool> _actions;
    std::vector<std::function<void()>> _waitingForCapabilities;
    Handle _nextHandle = 1;
};

} // namespace lumadrop
