#pragma once

#include <QObject>

#include <memory>

namespace lumadrop {

class AccentColorNotifier;
class AppServices;
class DensityNotifier;
class GeneralPrefsNotifier;
class KnownDevicesService;
class LanguageNotifier;
class PreferencesStore;
class StartupRegistration;
class SystemMotionSetting;
class ThemeModeNotifier;
class WinAppearanceNotifier;
class WinReceiveNotifier;

// The state holders the desktop screens read, made once the services are up. The receive holder exists
// only when the services started (it needs the server).
class AppStateHolders : public QObject {
    Q_OBJECT
public:
    // services may have failed to start: then preferences live in memory and nothing is received.
    AppStateHolders(AppServices* services, QObject* parent = nullptr);
    ~AppStateHolders() override;

    ThemeModeNotifier& themeMode() { return *_themeMode; }
    AccentColorNotifier& accent() { return *_accent; }
    DensityNotifier& density() { return *_density; }
    LanguageNotifier& language() { return *_language; }
    WinAppearanceNotifier& appearance() { return *_appearance; }
    GeneralPrefsNotifier& general() { return *_general; }
    WinReceiveNotifier* receive() { return _receive.get(); }

private:
    std::unique_ptr<PreferencesStore> _memoryPreferences;
    std::unique_ptr<SystemMotionSetting> _systemMotion;
    std::unique_ptr<StartupRegistration> _startup;
    std::unique_ptr<ThemeModeNotifier> _themeMode;
    std::unique_ptr<AccentColorNotifier> _accent;
    std::unique_ptr<DensityNotifier> _density;
    std::unique_ptr<LanguageNotifier> _language;
    std::unique_ptr<WinAppearanceNotifier> _appearance;
    std::unique_ptr<GeneralPrefsNotifier> _general;
    std::unique_ptr<KnownDevicesService> _knownDevices;
    std::unique_ptr<WinReceiveNotifier> _receive;
};

} // namespace lumadrop
