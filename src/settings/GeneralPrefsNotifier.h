#pragma once

#include "settings/GeneralPrefs.h"

#include <QObject>

#include <functional>

namespace lumadrop {

class PreferencesStore;
class StartupRegistration;

// Holds GeneralPrefs: defaults until load(), then the stored values; every change is stored at once.
class GeneralPrefsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::GeneralPrefs state READ state NOTIFY changed)

public:
    // Tells the tray whether closing the window should hide it.
    using CloseToTrayHook = std::function<void(bool enabled)>;

    GeneralPrefsNotifier(PreferencesStore& store, StartupRegistration& startup, CloseToTrayHook closeToTray = {},
                         QObject* parent = nullptr);

    const GeneralPrefs& state() const { return _state; }
    // The tray exists only after the root that builds this holder.
    void setCloseToTrayHook(CloseToTrayHook hook) { _closeToTrayHook = std::move(hook); }

    // Reads the store (migrating an old transfer mode), takes over the system's registration where it
    // can be read and, when start at login is on, registers it again so that it names the current
    // executable.
    Q_INVOKABLE void load();
    // A disposed holder ignores the rest of a load.
    void dispose() { _disposed = true; }
    bool isDisposed() const { return _disposed; }

    Q_INVOKABLE void setFileSizeWarning(const QString& threshold);
    Q_INVOKABLE void setOpenOnComplete(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);
    // False when the registration or the store refused; the setting is then as it was.
    Q_INVOKABLE bool setLaunchAtStartup(bool enable);
    // Takes over what the system really holds when it differs from the stored flag (a user who removed
    // the autostart entry sees the switch off) and stores it.
    Q_INVOKABLE void syncLaunchAtStartup();

Q_SIGNALS:
    void changed(const lumadrop::GeneralPrefs& previous, const lumadrop::GeneralPrefs& next);

private:
    void _replace(const GeneralPrefs& next);
    bool _setWindowsStartup(bool enable);

    PreferencesStore& _store;
    StartupRegistration& _startup;
    CloseToTrayHook _closeToTrayHook;
    GeneralPrefs _state;
    bool _disposed = false;
};

} // namespace lumadrop
