#include "platform/QtTrayIcon.h"

#include <QApplication>
#include <QIcon>

namespace lumadrop {

QtTrayIcon::QtTrayIcon() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    _icon = std::make_unique<QSystemTrayIcon>();
    _menu = std::make_unique<QMenu>();
    connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!_listener.event)
            return;
        // Qt reports clicks, not button downs and ups; the context menu opens by itself.
        if (reason == QSystemTrayIcon::Trigger)
            _listener.event(Event::LeftDown);
        else if (reason == QSystemTrayIcon::Context)
            _listener.event(Event::RightDown);
    });
}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::_usable() const { return _icon && QSystemTrayIcon::isSystemTrayAvailable(); }

bool QtTrayIcon::setIcon() {
    if (!_usable())
        return false;
    _icon->setIcon(QIcon::fromTheme(QString::fromLatin1(kThemeIcon), QIcon(QString::fromLatin1(kBuiltInIcon))));
    _icon->setContextMenu(_menu.get());
    _icon->show();
    return true;
}

bool QtTrayIcon::setTooltip(const QString& text) {
    if (!_usable())
        return false;
    _icon->setToolTip(text);
    return true;
}

bool QtTrayIcon::setMenu(const QList<TrayMenuEntry>& entries) {
    if (!_usable())
        return false;
    _menu->clear();
    for (const TrayMenuEntry& entry : entries) {
        if (entry.separator) {
            _menu->addSeparator();
            continue;
        }
        const int id = entry.id;
        connect(_menu->addAction(entry.label), &QAction::triggered, this, [this, id] {
            if (_listener.menuEntry)
                _listener.menuEntry(id);
        });
    }
    return true;
}

bool QtTrayIcon::listen(Listener listener) {
    _listener = std::move(listener);
    return _usable();
}

void QtTrayIcon::popUpMenu() {}

bool QtTrayIcon::destroy(int /*waitMs*/) {
    // Withdrawing the item is one call on the session bus (or an X11 request): nothing to wait for.
    if (_icon)
        _icon->hide();
    return true;
}

#ifdef Q_OS_WIN
// Windows always has its notification area.
std::unique_ptr<TrayIcon> TrayIcon::createDefault() { return std::make_unique<QtTrayIcon>(); }
#endif

} // namespace lumadrop
