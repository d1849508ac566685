#pragma once

#include <QObject>

#include <memory>

class QQmlEngine;

namespace lumadrop {

class AboutUpdateController;
class AppServices;
class AppStateHolders;
class AtmosphereClock;
class Clock;
class LocalScreenController;
class ReceiveDeskController;
class Screens;
class SettingsScreenController;
class Texts;
class ThemeBinding;
class UpdateCardAdapter;
class UpdateCardSource;
class ShellController;
class SnackController;
class Theme;
class UpdateBannerController;

// The desktop's composition root: built once on top of the core's root (or without it, when the services
// could not start), it makes every object the screens read, wired to the core's holders, and hands them
// to QML engines through Screens. Nothing in the screens reaches for a process-wide object.
class DesktopRoot : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The about card's update source; none: the app's update service (when there are services).
        UpdateCardSource* updates = nullptr;
    };

    // services may be null: the preferences then live in memory and nothing is received.
    DesktopRoot(AppServices* services, Clock& clock, Options options, QObject* parent = nullptr);
    DesktopRoot(AppServices* services, Clock& clock, QObject* parent = nullptr)
        : DesktopRoot(services, clock, Options(), parent) {}
    ~DesktopRoot() override;

    // Gives this engine's QML these objects; call before the engine loads anything.
    void attach(QQmlEngine& engine);

    AppServices* services() const { return _services; }
    AppStateHolders& holders() { return *_holders; }
    Texts& texts() { return *_texts; }
    Theme& theme() { return *_theme; }
    SnackController& snack() { return *_snack; }
    ShellController& shell() { return *_shell; }
    LocalScreenController& transfer() { return *_transfer; }
    ReceiveDeskController& receiveDesk() { return *_receiveDesk; }
    SettingsScreenController& settings() { return *_settings; }
    AboutUpdateController& about() { return *_about; }
    UpdateBannerController& updateBanner() { return *_updateBanner; }
    AtmosphereClock& atmosphere() { return *_atmosphere; }
    Screens& screens() { return *_screens; }

private:
    AppServices* _services;
    Clock& _clock;
    std::unique_ptr<AppStateHolders> _holders;
    std::unique_ptr<Texts> _texts;
    std::unique_ptr<Theme> _theme;
    std::unique_ptr<ThemeBinding> _themeBinding;
    std::unique_ptr<SnackController> _snack;
    std::unique_ptr<UpdateCardAdapter> _updateCard;
    std::unique_ptr<ShellController> _shell;
    std::unique_ptr<LocalScreenController> _transfer;
    std::unique_ptr<ReceiveDeskController> _receiveDesk;
    std::unique_ptr<SettingsScreenController> _settings;
    std::unique_ptr<AboutUpdateController> _about;
    std::unique_ptr<UpdateBannerController> _updateBanner;
    std::unique_ptr<AtmosphereClock> _atmosphere;
    std::unique_ptr<Screens> _screens;
};

} // namespace lumadrop
