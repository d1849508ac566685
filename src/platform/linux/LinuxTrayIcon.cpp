#include "platform/linux/LinuxTrayIcon.h"

#include "platform/QtTrayIcon.h"
#include "platform/linux/StatusNotifierTrayIcon.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

namespace lumadrop {

LinuxTrayIcon::LinuxTrayIcon(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _bus(std::move(bus))
    , _qt(std::make_unique<QtTrayIcon>())
    , _watcher(QString::fromLatin1(StatusNotifierTrayIcon::kWatcherService), _bus,
               QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration) {
    // As Qt's tray: nothing without a QApplication (its menu is a widget).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Asked once, right after Qt asked the same for its first tray icon; changes come from the watcher.
    const QDBusConnectionInterface* busInterface = _bus.isConnected() ? _bus.interface() : nullptr;
    _watcherPresent =
        busInterface && busInterface->isServiceRegistered(QString::fromLatin1(StatusNotifierTrayIcon::kWatcherService));
    _qtTray = QSystemTrayIcon::isSystemTrayAvailable();
    // Qt's icon went to the bus when the watcher was there; with both a watcher and an X11 tray either
    // way serves while the watcher stays.
    _qtOnBus = _watcherPresent && _qtTray;
    connect(&_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        _watcherPresent = true;
        _update();
    });
    connect(&_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        _watcherPresent = false;
        _update();
    });
    // Only X11 has a tray of its own beside the watcher's.
    if (!_qtOnBus && QGuiApplication::platformName() == QLatin1String("xcb")) {
        _x11Poll.setInterval(kX11TrayPollInterval);
        connect(&_x11Poll, &QTimer::timeout, this, [this] {
            const bool found = QSystemTrayIcon::isSystemTrayAvailable();
            if (found == _qtTray)
                return;
            _qtTray = found;
            _update();
        });
        _x11Poll.start();
    }
    _backend = _pick();
    if (_backend == Backend::statusNotifier)
        _item = std::make_unique<StatusNotifierTrayIcon>(_bus);
}

LinuxTrayIcon::~LinuxTrayIcon() = default;

LinuxTrayIcon::Backend LinuxTrayIcon::_pick() const {
    if (_qtOnBus)
        return _watcherPresent ? Backend::qt : Backend::none;
    if (_qtTray)
        return Backend::qt;
    return _watcherPresent ? Backend::statusNotifier : Backend::none;
}

void LinuxTrayIcon::_update() {
    const Backend next = _pick();
    if (next == _backend)
        return;
    if (_backend == Backend::qt)
        (void)_qt->destroy(0);
    _item.reset();
    _backend = next;
    if (_backend == Backend::statusNotifier)
        _item = std::make_unique<StatusNotifierTrayIcon>(_bus);
    if (_changed)
        _changed(available());
}

TrayIcon* LinuxTrayIcon::_active() const {
    switch (_backend) {
    case Backend::qt:
        return _qt.get();
    case Backend::statusNotifier:
        return _item.get();
    case Backend::none:
        break;
    }
    return nullptr;
}

bool LinuxTrayIcon::setIcon() { return _active() && _active()->setIcon(); }

bool LinuxTrayIcon::setTooltip(const QString& text) { return _active() && _active()->setTooltip(text); }

bool LinuxTrayIcon::setMenu(const QList<TrayMenuEntry>& entries) { return _active() && _active()->setMenu(entries); }

bool LinuxTrayIcon::listen(Listener listener) { return _active() && _active()->listen(std::move(listener)); }

void LinuxTrayIcon::popUpMenu() {
    if (_active())
        _active()->popUpMenu();
}

bool LinuxTrayIcon::destroy(int waitMs) { return !_active() || _active()->destroy(waitMs); }

std::unique_ptr<TrayIcon> TrayIcon::createDefault() { return std::make_unique<LinuxTrayIcon>(); }

} // namespace lumadrop
