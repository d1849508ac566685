/*
 * Turns tray clicks, menu choices and window close requests into three outcomes: bring the window
 * forward, hide it, or quit. init() sets up the icon first and then the close handling, because
 * hiding is allowed only while _trayReady is true. Each change in tray availability runs the icon
 * set-up again and re-applies the user's stored choice. The callbacks handed out hold a QPointer,
 * so one that fires after this object is gone does nothing.
 */
#include "alerts/WinTrayService.h"

#include "alerts/NotificationService.h"
#include "l10n/AppLocalizations.h"
#include "platform/AlertWindow.h"
#include "platform/ClosableWindow.h"
#include "platform/DesktopNotifications.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

#include <QPointer>

namespace lumadrop {

WinTrayService::WinTrayService(PreferencesStore& store, const NotificationService& texts, TrayIcon& tray,
                               ClosableWindow& window, AlertWindow& front, DesktopNotifications& toasts, Exit exit,
                               QObject* parent)
    : QObject(parent)
    , _store(store)
    , _texts(texts)
    , _tray(tray)
    , _window(window)
    , _front(front)
    , _toasts(toasts)
    , _exit(std::move(exit)) {}

void WinTrayService::init() {
    if (_initialised)
        return;
    _initialised = true;
    const QPointer<WinTrayService> self(this);
    // The reported bool is ignored: _onTrayChanged() asks the tray again through _setUpIcon(), so
    // both paths reach readiness the same way.
    _tray.watchAvailability([self](bool) {
        if (self)
            self->_onTrayChanged();
    });
    _setUpIcon();
    // The window's close requests are ours even without a tray: then they quit.
    _window.onCloseRequested([self] {
        if (self)
            self->onWindowClose();
    });
    // Must follow _setUpIcon(), since the effective setting depends on _trayReady.
    setCloseToTray(_store.getBool(QString::fromLatin1(PreferenceKeys::kCloseToTray))
                       .value_or(PreferenceKeys::kCloseToTrayDefault));
}

void WinTrayService::_setUpIcon() {
    const QPointer<WinTrayService> self(this);
    TrayIcon::Listener listener;
    listener.event = [self](TrayIcon::Event event) {
        if (self)
            self->onTrayEvent(event);
    };
    listener.menuEntry = [self](int id) {
        if (self)
            self->onMenuEntry(id);
    };
    // The chain stops at the first step that fails, so a tray that is not available gets no icon
    // or tooltip.
    _trayReady = _tray.available() && _tray.setIcon() && _tray.setTooltip(QString::fromLatin1(kTooltip));
    if (_trayReady) {
        // refreshMenu() returns early unless _trayReady is already set. Listening comes last, so
        // the id map is filled before the first click can arrive.
        refreshMenu();
        _trayReady = _tray.listen(std::move(listener));
    }
}

void WinTrayService::_onTrayChanged() {
    const bool wasReady = _trayReady;
    _setUpIcon();
    // The stored choice is untouched: it takes effect again once there is a tray.
    setCloseToTray(_closeToTrayChosen);
    // Emitted after close-to-tray has been re-applied, so a slot reading closeToTrayActive() sees
    // the new value.
    if (_trayReady != wasReady)
        Q_EMIT trayReadyChanged(_trayReady);
}

void WinTrayService::refreshMenu() {
    if (!_trayReady)
        return;
    const AppLocalizations& l = _texts.l10n();
    // Ids are not reused between menus: the first gets 1 for open, 2 for quit and 3 for the
    // separator, the next 4, 5 and 6. A late click from an older menu therefore matches nothing in
    // onMenuEntry().
    const int open = _nextId++;
    const int quit = _nextId++;
    const QList<TrayMenuEntry> entries{
        {open, l.ntOpenLumadrop(), false}, {_nextId++, {}, true}, {quit, l.ntQuit(), false}};
    // Clicks are mapped through the menu last handed over, even if handing it over failed.
    _menu = {{open, QString::fromLatin1(kOpenKey)}, {quit, QString::fromLatin1(kQuitKey)}};
    // A failed relabel keeps the old menu on screen; nothing to tell.
    (void)_tray.setMenu(entries);
}

void WinTrayService::setCloseToTray(bool enabled) {
    _closeToTrayChosen = enabled;
    // With the choice on but no tray, this is false and closing quits; when the tray appears,
    // _onTrayChanged() passes the kept choice back in and it becomes true.
    _closeToTray = enabled && _trayReady;
    _window.setPreventClose(_closeToTray);
}

void WinTrayService::onWindowClose() { _onClose(); }

void WinTrayService::_onClose() {
    if (_closeToTray) {
        _window.hide();
        _explainTrayOnce();
    } else {
        quitNow();
    }
}

void WinTrayService::_explainTrayOnce() {
    const QString key = QString::fromLatin1(PreferenceKeys::kTrayHintShown);
    if (_store.getBool(key).value_or(PreferenceKeys::kTrayHintShownDefault))
        return;
    // Stored first: a toast that fails to show is not retried on every close.
    _store.setBool(key, true);
    const AppLocalizations& l = _texts.l10n();
    const QPointer<WinTrayService> self(this);
    _toasts.show({l.ntTrayRunning(), l.ntTrayRunningBody(), {}}, [self](int) {
        if (self)
            self->_front.bringToFront();
    });
}

// The icon is removed before the exit callback runs. The result is ignored, so a failed removal
// does not stop the quit.
void WinTrayService::quitNow() {
    (void)_tray.destroy(kDestroyWaitMs);
    if (_exit)
        _exit();
}

void WinTrayService::onTrayEvent(TrayIcon::Event event) {
    switch (event) {
    case TrayIcon::Event::LeftDown:
        _front.bringToFront();
        break;
    case TrayIcon::Event::RightDown:
        _tray.popUpMenu();
        break;
    // The press has already acted, so reacting to the release too would handle one click twice.
    case TrayIcon::Event::LeftUp:
    case TrayIcon::Event::RightUp:
        break;
    }
}

void WinTrayService::onMenuEntry(int id) {
    for (const MenuItem& item : _menu) {
        if (item.id != id)
            continue;
        if (item.key == QLatin1String(kOpenKey))
            _front.bringToFront();
        else if (item.key == QLatin1String(kQuitKey))
            quitNow();
        return;
    }
}

} // namespace lumadrop
