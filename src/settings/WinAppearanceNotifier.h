#pragma once

#include "settings/WinAppearancePrefs.h"

#include <QObject>

#include <functional>

namespace lumadrop {

class PreferencesStore;
class SystemMotionSetting;

// Holds WinAppearancePrefs. The system's reduced-motion setting is read once, at load; a change made in
// the system while the application runs counts from the next start.
class WinAppearanceNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::WinAppearancePrefs state READ state NOTIFY changed)

public:
    // Without a system reader (a headless process) the system is taken to want motion.
    WinAppearanceNotifier(PreferencesStore& store, SystemMotionSetting* system, QObject* parent = nullptr);

    const WinAppearancePrefs& state() const { return _state; }
    bool isLoaded() const { return _loaded; }

    // Returns at once; the state is replaced when the system has answered.
    void load();
    void dispose() { _disposed = true; }

    // Each changes the state, then stores it; when the store refuses, the previous state comes back
    // and the answer is false.
    Q_INVOKABLE bool setReduceMotion(bool reduce);
    Q_INVOKABLE bool setMotionStrength(lumadrop::WinMotionStrength strength);
    Q_INVOKABLE bool setLiveBackground(bool enabled);

Q_SIGNALS:
    void changed(const lumadrop::WinAppearancePrefs& previous, const lumadrop::WinAppearancePrefs& next);

private:
    void _finishLoad(bool systemReduceMotion);
    void _replace(const WinAppearancePrefs& next);
    bool _apply(const WinAppearancePrefs& next, const std::function<bool()>& store);

    PreferencesStore& _store;
    SystemMotionSetting* _system;
    WinAppearancePrefs _state;
    bool _loading = false;
    bool _loaded = false;
    bool _disposed = false;
};

} // namespace lumadrop
