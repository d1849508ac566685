/*
 * Builds the objects the screens read and wires them to the core's services, or to in-memory
 * preference holders when services is null. Holders, texts and theme come first, in the
 * initializer list; the controllers follow in the constructor body, and raw pointers to them are
 * gathered in Screens::Parts at the end. The root keeps ownership through its unique_ptr members,
 * so what attach hands to an engine is valid only while the root lives. Helper functions turn the
 * nullable services pointer into the inputs of the transfer and settings screens.
 */
#include "app/DesktopRoot.h"

#include "app/AppStateHolders.h"
#include "app/ThemeBinding.h"
#include "app/UpdateCardAdapter.h"
#include "composition/AppServices.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/TlsCertService.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/WinReceiveNotifier.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinTextItem.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "ui/FirewallTool.h"
#include "ui/Screens.h"
#include "update/WinUpdateService.h"

#include <QDateTime>
#include <QDir>
#include <QQmlEngine>

namespace lumadrop {

namespace {

// The list fills Holders by position, so its order has to follow the one Holders declares.
LocalScreenController::Holders transferHolders(AppServices* s) {
    if (!s)
        return {};
    return {&s->selection(),    &s->sendBatch(), &s->discoveredDevices(), &s->receiveState(),
            &s->generalPrefs(), &s->discovery(), &s->deviceName()};
}

// With services, all eleven entries are filled by position; without them only the four set by name
// below are, and the rest keep their defaults.
SettingsScreenController::Holders settingsHolders(AppServices* s, AppStateHolders& holders) {
    if (!s) {
        // Services that failed to start leave the preference holders in memory: still shown and changed.
        SettingsScreenController::Holders some;
        some.general = &holders.general();
        some.language = &holders.language();
        some.accent = &holders.accent();
        some.appearance = &holders.appearance();
        return some;
    }
    return {&s->generalPrefs(),   &s->language(),    &s->accentColor(), &s->appearance(),
            &s->deviceName(),     &s->deviceColor(), &s->deviceNames(), &s->discovery(),
            &s->trustedDevices(), &s->autoAccept(),  &s->preferences()};
}

// Reads each value once, so the settings screen gets a snapshot from the time the root is built.
SettingsScreenController::Loaded settingsLoaded(AppServices* s, const UpdateCardSource* updates) {
    SettingsScreenController::Loaded loaded;
    loaded.version = QStringLiteral(LUMADROP_VERSION);
    // The help pages live on the update host: one setting shows or hides both.
    loaded.webHost = updates ? updates->updateHost() : QString();
    // When no tool is found, firewall keeps its default.
    if (const std::optional<FirewallTool::Launch> tool = FirewallTool().find())
        loaded.firewall = std::pair(tool->program, tool->arguments);
    // Version, host and firewall tool need no services; the fingerprint and the save folder do,
    // and keep their defaults here.
    if (!s)
        return loaded;
    loaded.fingerprint = s->identity().fingerprint();
    // A missing directory becomes an empty string. On Windows the separators change for display,
    // so C:/Downloads reads C:\Downloads.
    loaded.saveFolder = QDir::toNativeSeparators(s->saveDirectory().current().value_or(QString()));
    return loaded;
}

} // namespace

// Members are initialised in the order the header declares them, so _holders, _theme and _texts
// exist when _themeBinding dereferences them. Destruction runs the other way: _screens goes first,
// while the controllers it was given are still alive, and _holders goes last of the owned objects.
DesktopRoot::DesktopRoot(AppServices* services, Clock& clock, Options options, QObject* parent)
    : QObject(parent)
    , _services(services)
    , _clock(clock)
    , _holders(std::make_unique<AppStateHolders>(services))
    , _texts(std::make_unique<Texts>(nullptr))
    , _theme(std::make_unique<Theme>(nullptr))
    , _themeBinding(std::make_unique<ThemeBinding>(*_holders, *_theme, *_texts))
    , _snack(std::make_unique<SnackController>(clock)) {
    AppServices* s = services;
    UpdateCardSource* updates = options.updates;
    // A source given in the options wins over the adapter. With neither a source nor services,
    // updates stays null, and the host shown in settings is empty.
    if (!updates && s) {
        _updateCard =
            std::make_unique<UpdateCardAdapter>(s->update(), s->updateActions(), s->receiveState(), s->sendBatch());
        updates = _updateCard.get();
    }
    const ScreenTexts texts(*_texts);
    // The receive and general holders come from _holders, which exists even without services; only
    // the preferences pointer can be null.
    _shell = std::make_unique<ShellController>(_holders->receive(), &_holders->general(),
                                               s ? &s->preferences() : nullptr, texts);
    _transfer = std::make_unique<LocalScreenController>(transferHolders(s), clock, texts);
    _receiveDesk = std::make_unique<ReceiveDeskController>(_holders->receive(), texts);
    _settings = std::make_unique<SettingsScreenController>(settingsHolders(s, *_holders), settingsLoaded(s, updates),
                                                           SettingsDesktop::system(), texts);
    _about = std::make_unique<AboutUpdateController>(updates, texts);
    // The banner works from the services themselves, so a source given in the options changes the
    // about card and the settings' host but not the banner.
    _updateBanner = std::make_unique<UpdateBannerController>(
        s ? &s->update() : nullptr, s ? &s->updateActions() : nullptr, s ? &s->sendBatch() : nullptr,
        s ? &s->receiveState() : nullptr, texts);
    _atmosphere = std::make_unique<AtmosphereClock>(clock);

    Screens::Parts parts;
    parts.texts = _texts.get();
    parts.theme = _theme.get();
    parts.snack = _snack.get();
    parts.shell = _shell.get();
    parts.transfer = _transfer.get();
    parts.receiveDesk = _receiveDesk.get();
    parts.settings = _settings.get();
    parts.about = _about.get();
    parts.updateBanner = _updateBanner.get();
    parts.atmosphere = _atmosphere.get();
    const WinDiscoveryService* discovery = s ? &s->discovery() : nullptr;
    // Each call makes a new controller that the root does not keep. The pointer is captured by
    // value because the local is gone once the constructor returns; it is null without services.
    parts.newQr = [discovery] { return new QrDialogController(discovery); };
    Texts* language = _texts.get();
    // The default filename takes the time at which the composer is made, not the time at which the
    // root was built.
    parts.newComposer = [language] {
        return new TextComposerController(ScreenTexts(*language),
                                          WinTextItem::defaultFilename(QDateTime::currentDateTime()));
    };
    _screens = std::make_unique<Screens>(parts);
}

// Defined here because unique_ptr needs complete types to delete its objects, and the header only
// forward-declares them.
DesktopRoot::~DesktopRoot() = default;

// Every engine gets the same Screens, so engines share one set of controllers.
void DesktopRoot::attach(QQmlEngine& engine) { Screens::attach(engine, *_screens); }

} // namespace lumadrop
