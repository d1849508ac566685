#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace lumadrop {

// One entry of the tray menu: an action with its identifier and label, or a separator.
struct TrayMenuEntry {
    int id = 0;
    QString label;
    bool separator = false;

    bool operator==(const TrayMenuEntry&) const = default;
};

// The icon in the desktop's notification area, its tooltip and its menu. Each call answers false when the
// desktop has no tray or refused it.
class TrayIcon {
public:
    enum class Event { LeftDown, LeftUp, RightDown, RightUp };

    struct Listener {
        std::function<void(Event)> event;
        // An entry of the menu was chosen; its identifier as given to setMenu.
        std::function<void(int id)> menuEntry;
    };

    virtual ~TrayIcon() = default;

    // Shows the app's icon in the tray.
    virtual bool setIcon() = 0;
    virtual bool setTooltip(const QString& text) = 0;
    virtual bool setMenu(const QList<TrayMenuEntry>& entries) = 0;
    virtual bool listen(Listener listener) = 0;
    // Opens the menu at the icon without raising the app; a tray that opens it by itself ignores this.
    virtual void popUpMenu() = 0;
    // Takes the icon away, waiting for the desktop at most until the deadline; false when that failed.
    virtual bool destroy(int waitMs) = 0;

    // Whether the desktop shows a tray now. It can come and go while the app runs (a panel, or the
    // StatusNotifierItem host behind it, starts or ends); a platform whose tray is always there keeps these.
    virtual bool available() const { return true; }
    // Called each time the tray behind the icon appears, goes away or is replaced by another one. The icon,
    // tooltip, menu and listener are then to be set again.
    virtual void watchAvailability(std::function<void(bool available)> changed) { (void)changed; }

    // The implementation of the platform this build targets (a desktop session's).
    static std::unique_ptr<TrayIcon> createDefault();
};

} // namespace lumadrop
