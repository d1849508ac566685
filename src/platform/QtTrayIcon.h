#pragma once

#include "platform/TrayIcon.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace lumadrop {

// The tray through Qt: a StatusNotifierItem where the desktop runs a watcher, else the X11 system tray.
// Needs a QApplication (the menu is a widget); under a plain QGuiApplication every call fails, as without
// a tray.
class QtTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
public:
    // The icon's name in the desktop's icon theme, and the copy built into the app.
    static constexpr const char* kThemeIcon = "lumadrop";
    static constexpr const char* kBuiltInIcon = ":/icons/lumadrop.png";

    QtTrayIcon();
    ~QtTrayIcon() override;

    bool setIcon() override;
    bool setTooltip(const QString& text) override;
    bool setMenu(const QList<TrayMenuEntry>& entries) override;
    bool listen(Listener listener) override;
    void popUpMenu() override;
    bool destroy(int waitMs) override;

private:
    bool _usable() const;

    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    Listener _listener;
};

} // namespace lumadrop
