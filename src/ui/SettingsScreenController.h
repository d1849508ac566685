#pragma once

#include "ui/PropertyPublisher.h"
#include "ui/ScreenTexts.h"
#include "ui/SettingsDesktop.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumadrop {

class AccentColorNotifier;
class AppLocalizations;
class DeviceColorNotifier;
class DeviceNameNotifier;
class DeviceNameUtils;
class GeneralPrefsNotifier;
class LanguageNotifier;
class PreferencesStore;
class WinAppearanceNotifier;
class WinAutoAcceptNotifier;
class WinDiscoveryService;
class WinTrustedDevicesNotifier;

// The settings page's state and actions: the selected category, the values loaded once (version,
// fingerprint, save folder, sound switch) and the live ones from the holders, every row's action and
// the notice it ends with. The page's QML only lays this out and opens the dialogs.
class SettingsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.settings")
    // 0 general, 1 transfers, 2 privacy & security, 3 appearance, 4 about.
    Q_PROPERTY(int category READ category WRITE selectCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY versionLineChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerTextChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString deviceNameShown READ deviceNameShown NOTIFY deviceNameShownChanged)
    Q_PROPERTY(QString accent READ accent NOTIFY accentChanged)
    // {name, color, label, checked} per swatch, in the palette's order.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY swatchesChanged)
    Q_PROPERTY(bool launchAtStartup READ launchAtStartup NOTIFY launchAtStartupChanged)
    // Off while there is no tray, whatever is stored.
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY closeToTrayChanged)
    // Whether the desktop has a tray now; without one the close-to-tray switch cannot be used.
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
    // The close-to-tray row's second line: what the switch does, or why it cannot be used.
    Q_PROPERTY(QString closeToTrayHint READ closeToTrayHint NOTIFY closeToTrayHintChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageNameChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString saveFolderShown READ saveFolderShown NOTIFY saveFolderShownChanged)
    Q_PROPERTY(bool openOnComplete READ openOnComplete NOTIFY openOnCompleteChanged)
    Q_PROPERTY(QString fileSizeWarning READ fileSizeWarning NOTIFY fileSizeWarningChanged)
    Q_PROPERTY(QString fileSizeWarningShown READ fileSizeWarningShown NOTIFY fileSizeWarningShownChanged)
    // {value, label} for the file size dialog.
    Q_PROPERTY(QVariantList fileSizeChoices READ fileSizeChoices NOTIFY fileSizeChoicesChanged)
    Q_PROPERTY(bool autoAccept READ autoAccept NOTIFY autoAcceptChanged)
    Q_PROPERTY(QString trustedSummary READ trustedSummary NOTIFY trustedSummaryChanged)
    // {name, fingerprint (short, "—" when none), removeLabel} per trusted device.
    Q_PROPERTY(QVariantList trustedDevices READ trustedDevices NOTIFY trustedDevicesChanged)
    Q_PROPERTY(QString fingerprint READ fingerprint CONSTANT)
    Q_PROPERTY(bool firewallAvailable READ firewallAvailable CONSTANT)
    // The help links open pages of the update host: without one they are not shown.
    Q_PROPERTY(bool helpLinksShown READ helpLinksShown CONSTANT)
    Q_PROPERTY(bool liveBackground READ liveBackground NOTIFY liveBackgroundChanged)
    Q_PROPERTY(QString motionStrength READ motionStrength NOTIFY motionStrengthChanged)
    Q_PROPERTY(QString motionStrengthShown READ motionStrengthShown NOTIFY motionStrengthShownChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr int kSuccessNoticeMs = 2000;
    static constexpr int kErrorNoticeMs = 4000;
    static constexpr int kCategoryCount = 5;
    static constexpr const char* kFooterJoin = "  \u00B7  ";
    static constexpr const char* kFileSizeChoices[] = {"Off", "100 MB", "500 MB", "1 GB", "5 GB"};
    static constexpr const char* kMotionStrengths[] = {"subtle", "balanced", "vivid"};

    struct Holders {
        GeneralPrefsNotifier* general = nullptr;
        LanguageNotifier* language = nullptr;
        AccentColorNotifier* accent = nullptr;
        WinAppearanceNotifier* appearance = nullptr;
        DeviceNameNotifier* deviceName = nullptr;
        DeviceColorNotifier* deviceColor = nullptr;
        DeviceNameUtils* names = nullptr;
        WinDiscoveryService* discovery = nullptr;
        WinTrustedDevicesNotifier* trusted = nullptr;
        WinAutoAcceptNotifier* autoAccept = nullptr;
        PreferencesStore* preferences = nullptr;
    };
    // What is read once when the screen is made.
    struct Loaded {
        QString version;
        QString fingerprint;
        QString saveFolder;
        // The site the help links open (the update host); empty: the links are hidden and open nothing.
        QString webHost;
        // The firewall tool's command; none hides its button.
        std::optional<std::pair<QString, QStringList>> firewall;
    };

    SettingsScreenController(Holders holders, Loaded loaded, SettingsDesktop desktop, ScreenTexts texts,
                             QObject* parent = nullptr);
    ~SettingsScreenController() override;

    // AB:CD:…:89:EF for a fingerprint of five or more parts, else the text as it is.
    static QString shortFingerprint(const QString& fingerprint);
    // Device colour index of an accent: Purple 1, Amber 2, Teal and Emerald 3, any other 0.
    static qint64 deviceColorIndexFor(const QString& accent);
    // The first `kMaxUserNameLength` user-perceived characters.
    Q_INVOKABLE static QString clampName(const QString& name);

    int category() const { return _category; }
    QString versionText() const { return _loaded.version; }
    QString versionLine() const;
    QString footerText() const;
    QString deviceName() const;
    QString deviceNameShown() const;
    QString accent() const;
    QVariantList swatches() const;
    bool launchAtStartup() const;
    bool closeToTray() const;
    bool trayAvailable() const { return _trayAvailable; }
    QString closeToTrayHint() const;
    bool soundEnabled() const { return _soundEnabled; }
    QString languageName() const;
    QString languageCode() const;
    QString saveFolderShown() const;
    bool openOnComplete() const;
    QString fileSizeWarning() const;
    QString fileSizeWarningShown() const;
    QVariantList fileSizeChoices() const;
    bool autoAccept() const;
    QString trustedSummary() const;
    QVariantList trustedDevices() const;
    QString fingerprint() const { return _loaded.fingerprint; }
    bool firewallAvailable() const { return _loaded.firewall.has_value(); }
    bool helpLinksShown() const { return !_loaded.webHost.isEmpty(); }
    bool liveBackground() const;
    QString motionStrength() const;
    QString motionStrengthShown() const;
    bool reduceMotion() const;

    Q_INVOKABLE void selectCategory(int category);
    // The screen came into view: launch at login is read back from the system.
    Q_INVOKABLE void shown();

    Q_INVOKABLE QString randomName() const;
    // The rename dialog's result (the field's text, untrimmed).
    Q_INVOKABLE void rename(const QString& name);
    Q_INVOKABLE void setDeviceColor(const QString& accent);
    Q_INVOKABLE void setLaunchAtStartup(bool enable);
    // Ignored while there is no tray: the stored choice stays for when one appears.
    Q_INVOKABLE void setCloseToTray(bool enable);
    // The desktop's tray appeared or went away (the app's tray service tells).
    void setTrayAvailable(bool available);
    Q_INVOKABLE void setSoundEnabled(bool enable);
    Q_INVOKABLE QVariantList languages(const QString& search) const;
    Q_INVOKABLE void chooseLanguage(const QString& code);

    Q_INVOKABLE void openSaveFolder();
    Q_INVOKABLE void saveFolderPicked(const QString& path);
    Q_INVOKABLE void saveFolderPickerFailed();
    Q_INVOKABLE QString saveFolder() const { return _saveFolder; }
    Q_INVOKABLE void setOpenOnComplete(bool enable);
    Q_INVOKABLE void chooseFileSizeWarning(const QString& value);
    Q_INVOKABLE void setAutoAccept(bool enable);
    // Before the trusted-devices dialog opens.
    Q_INVOKABLE void refreshTrusted();
    Q_INVOKABLE void removeTrusted(int index);
    Q_INVOKABLE void clearTrusted();

    Q_INVOKABLE void copyFingerprint();
    Q_INVOKABLE void openFirewallSettings();

    Q_INVOKABLE void setLiveBackground(bool enable);
    Q_INVOKABLE void chooseMotionStrength(const QString& strength);
    Q_INVOKABLE void setReduceMotion(bool reduce);
    // path: "/changelog", "/feedback", "/privacy" or "/terms".
    Q_INVOKABLE void openHelpLink(const QString& path);

Q_SIGNALS:
    // One per property: a change of one preference re-evaluates only what shows it.
    void versionLineChanged();
    void footerTextChanged();
    void deviceNameChanged();
    void deviceNameShownChanged();
    void accentChanged();
    void swatchesChanged();
    void launchAtStartupChanged();
    void closeToTrayChanged();
    void trayAvailableChanged();
    void closeToTrayHintChanged();
    void soundEnabledChanged();
    void languageNameChanged();
    void languageCodeChanged();
    void saveFolderShownChanged();
    void openOnCompleteChanged();
    void fileSizeWarningChanged();
    void fileSizeWarningShownChanged();
    void fileSizeChoicesChanged();
    void autoAcceptChanged();
    void trustedSummaryChanged();
    void trustedDevicesChanged();
    void liveBackgroundChanged();
    void motionStrengthChanged();
    void motionStrengthShownChanged();
    void reduceMotionChanged();
    void categoryChanged();
    // tone: "success" (kSuccessNoticeMs) or "error" (kErrorNoticeMs).
    void notice(const QString& message, const QString& tone, int durationMs);

private:
    const AppLocalizations& _texts() const;
    // Announces each property whose value differs from what was last announced.
    void _publish();
    void _success(const QString& message);
    void _error(const QString& message);
    void _restartDiscovery(bool awaitStop);

    Holders _holders;
    Loaded _loaded;
    SettingsDesktop _desktop;
    ScreenTexts _textSource;
    // The category announces itself where it changes (the page fades on it, once).
    PropertyPublisher _publisher{QByteArrayLiteral("categoryChanged")};
    int _category = 0;
    QString _saveFolder;
    bool _soundEnabled = true;
    bool _trayAvailable = true;
};

} // namespace lumadrop
