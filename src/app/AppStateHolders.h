#pragma once

#include <QObject>

#include <memory>

namespace lumadrop {

class AccentColorNotifier;
class AppServices;
class DensityNotifier;
class GeneralPrefsNotifier;
class LanguageNotifier;
class PreferencesStore;
class StartupRegistration;
class ThemeModeNotifier;
class WinAppearanceNotifier;
class WinReceiveNotifier;

// The state holders the desktop screens read: the root's own once the services are up. When they failed to
// start, the preferences holders live in memory (so the window can still show why) and nothing is received.
class AppStateHolders : public QObject {
    Q_OBJECT
public:
    // services may have failed to start: then preferences live in memory and nothing is received.
    AppStateHolders(AppServices* services, QObject* parent = nullptr);
    ~AppStateHolders() override;

    ThemeModeNotifier& themeMode();
    AccentColorNotifier& accent();
    DensityNotifier& density();
    LanguageNotifier& language();
    WinAppearanceNotifier& appearance();
    GeneralPrefsNotifier& general();
    WinReceiveNotifier* receive();

private:
    AppServices* _services = nullptr;
    // Only without services.
    std::unique_ptr<PreferencesStore> _memoryPreferences;
    std::unique_ptr<StartupRegistration> _startup;
    std::unique_ptr<ThemeModeNotifier> _themeMode;
    std::unique_ptr<AccentColorNotifier> _accent;
    std::unique_ptr<DensityNotifier> _density;
    std::unique_ptr<LanguageNotifier> _language;
    std::unique_ptr<WinAppearanceNotifier> _appearance;
    std::unique_ptr<GeneralPrefsNotifier> _general;
};

} // namespace lumadrop
