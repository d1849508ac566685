/*
 * Supplies the values of the settings screen and carries out its changes. Most values are read
 * from the holders at the moment of asking, with a fallback when a holder is null, and a holder's
 * changed signal leads to _publish. Sound, save folder and tray availability are kept here
 * instead, so their setters must publish themselves. Actions write through a holder or the
 * preferences store, and many report the result as a notice. A new device name or colour index
 * must be stored before discovery restarts, since the service reads both on start.
 */
#include "ui/SettingsScreenController.h"

#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceColorNotifier.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "l10n/AppLocalizations.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/AccentPalette.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"
#include "ui/FirewallTool.h"
#include "ui/LanguageList.h"

#include <QColor>
#include <QDir>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace lumadrop {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

} // namespace

// _saveFolder is taken from _loaded because the loaded parameter has been moved from by then. This
// needs _loaded to be declared before _saveFolder in the class, as members are initialised in
// declaration order.
SettingsScreenController::SettingsScreenController(Holders holders, Loaded loaded, SettingsDesktop desktop,
                                                   ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _holders(holders)
    , _loaded(std::move(loaded))
    , _desktop(std::move(desktop))
    , _textSource(texts)
    , _saveFolder(_loaded.saveFolder) {
    // Many values are translated when read, so a change of texts has to publish them again.
    _textSource.follow(this, [this] { _publish(); });
    // Read once; from here on _soundEnabled is the value shown, and setSoundEnabled keeps it in
    // step with the store.
    if (_holders.preferences) {
        _soundEnabled = _holders.preferences->getBool(key(PreferenceKeys::kNotificationSound))
                            .value_or(PreferenceKeys::kNotificationSoundDefault);
    }
    // The holders have different types, so the generic lambda finds each one's own changed signal.
    // A null holder is skipped, and its getters use their fallback. With this as receiver, the
    // connections end with the controller.
    const auto follow = [this](auto* holder) {
        if (holder)
            connect(holder, &std::remove_pointer_t<decltype(holder)>::changed, this,
                    &SettingsScreenController::_publish);
    };
    follow(_holders.general);
    follow(_holders.language);
    follow(_holders.accent);
    follow(_holders.appearance);
    follow(_holders.deviceName);
    follow(_holders.deviceColor);
    follow(_holders.trusted);
    follow(_holders.autoAccept);
}

SettingsScreenController::~SettingsScreenController() = default;

void SettingsScreenController::_publish() { _publisher.publish(*this); }

const AppLocalizations& SettingsScreenController::_texts() const { return _textSource.catalogue(); }

void SettingsScreenController::_success(const QString& message) {
    Q_EMIT notice(message, QStringLiteral("success"), kSuccessNoticeMs);
}

void SettingsScreenController::_error(const QString& message) {
    Q_EMIT notice(message, QStringLiteral("error"), kErrorNoticeMs);
}

// Keeps two groups at each end: "AA:BB:CC:DD:EE:FF" becomes "AA:BB:…:EE:FF". With fewer than five
// groups there is nothing to leave out, so the text is returned whole.
QString SettingsScreenController::shortFingerprint(const QString& fingerprint) {
    const QStringList parts = fingerprint.split(u':');
    if (parts.size() < 5)
        return fingerprint;
    return parts.at(0) + u':' + parts.at(1) + QStringLiteral(":\u2026:") + parts.at(parts.size() - 2) + u':' +
           parts.last();
}

// Several accents can share an index: Teal and Emerald both give 3. Any name not listed, "Blue"
// included, gives 0.
qint64 SettingsScreenController::deviceColorIndexFor(const QString& accent) {
    if (accent == QLatin1String("Purple"))
        return 1;
    if (accent == QLatin1String("Amber"))
        return 2;
    if (accent == QLatin1String("Teal") || accent == QLatin1String("Emerald"))
        return 3;
    return 0;
}

// Counts graphemes, the characters a user sees, not UTF-16 units. An emoji made of several units
// counts as one and is not cut in half.
QString SettingsScreenController::clampName(const QString& name) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype end = 0;
    while (count < DeviceNameUtils::kMaxUserNameLength) {
        const qsizetype next = graphemes.toNextBoundary();
        // The end of the text comes before the limit: end already stands at the last boundary, so
        // a short name is returned whole.
        if (next < 0)
            break;
        end = next;
        ++count;
    }
    return name.left(end);
}

// ---- values

QString SettingsScreenController::versionLine() const {
    return _loaded.version.isEmpty() ? QString() : _texts().wsVersion(_loaded.version);
}

QString SettingsScreenController::footerText() const {
    const QString saved = _texts().wsSavedAutomatically();
    // Without a version the join is left out too, so the line does not start with a bare "v".
    if (_loaded.version.isEmpty())
        return saved;
    return u'v' + _loaded.version + QString::fromUtf8(kFooterJoin) + saved;
}

QString SettingsScreenController::deviceName() const {
    return _holders.deviceName ? _holders.deviceName->state() : QString();
}

QString SettingsScreenController::deviceNameShown() const {
    // The substitute is for display only; deviceName() still answers with the empty name.
    const QString name = deviceName();
    return name.isEmpty() ? _texts().wtThisPC() : name;
}

QString SettingsScreenController::accent() const {
    return _holders.accent ? _holders.accent->state() : QStringLiteral("Blue");
}

QVariantList SettingsScreenController::swatches() const {
    QVariantList list;
    // Compared by name, so an accent that is not among the swatches leaves them all unchecked.
    const QString current = accent();
    for (const AccentPalette::Swatch& swatch : AccentPalette::kSwatches) {
        const QString name = QString::fromLatin1(swatch.name);
        list.append(QVariantMap{{QStringLiteral("name"), name},
                                {QStringLiteral("color"), QVariant(QColor::fromRgba(swatch.argb))},
                                {QStringLiteral("label"), QString(name + QStringLiteral(" device color"))},
                                {QStringLiteral("checked"), name == current}});
    }
    return list;
}

bool SettingsScreenController::launchAtStartup() const {
    return _holders.general && _holders.general->state().launchAtStartup;
}

bool SettingsScreenController::closeToTray() const {
    // Without a tray this is off whatever is stored, and the stored choice shows again once a tray
    // is there. A missing holder counts as on, unlike in launchAtStartup.
    return _trayAvailable && (!_holders.general || _holders.general->state().closeToTray);
}

QString SettingsScreenController::closeToTrayHint() const {
    return _trayAvailable ? _texts().ntCloseToTraySub() : _texts().ntNoTrayCloseQuits();
}

QString SettingsScreenController::languageCode() const {
    return _holders.language ? _holders.language->state().code() : QStringLiteral("en");
}

QString SettingsScreenController::languageName() const { return LanguageList::nameOf(languageCode()); }

QString SettingsScreenController::saveFolderShown() const {
    // The ellipsis stands in while no folder is known. openSaveFolder tests _saveFolder itself, so
    // it does not take the ellipsis for a path.
    return _saveFolder.isEmpty() ? QStringLiteral("\u2026") : _saveFolder;
}

bool SettingsScreenController::openOnComplete() const {
    return !_holders.general || _holders.general->state().openOnComplete;
}

QString SettingsScreenController::fileSizeWarning() const {
    return _holders.general ? _holders.general->state().fileSizeWarning
                            : QString::fromLatin1(PreferenceKeys::kFileSizeWarningDefault);
}

QString SettingsScreenController::fileSizeWarningShown() const {
    const QString value = fileSizeWarning();
    // "Off" is the stored value and only its label is translated. Storing the translated word
    // would break this comparison after a change of language.
    return value == QLatin1String("Off") ? _texts().off() : value;
}

// QML shows the label but should hand the value back to chooseFileSizeWarning, which compares it
// with the stored setting.
QVariantList SettingsScreenController::fileSizeChoices() const {
    QVariantList list;
    for (const char* choice : kFileSizeChoices) {
        const QString value = QString::fromLatin1(choice);
        list.append(
            QVariantMap{{QStringLiteral("value"), value},
                        {QStringLiteral("label"), QVariant(value == QLatin1String("Off") ? _texts().off() : value)}});
    }
    return list;
}

bool SettingsScreenController::autoAccept() const { return _holders.autoAccept && _holders.autoAccept->state(); }

QString SettingsScreenController::trustedSummary() const {
    const int count = _holders.trusted ? _holders.trusted->state().count() : 0;
    return count >= 1 ? _texts().wsTrustedCount(count) : _texts().wsTrustedNone();
}

// Rows keep the order of the trusted state, because removeTrusted takes a row's index into that
// same list. Sorting or filtering only here would make it remove the wrong device.
QVariantList SettingsScreenController::trustedDevices() const {
    QVariantList list;
    if (!_holders.trusted)
        return list;
    const QString remove = _texts().wsRemove();
    for (const KnownDevice& device : _holders.trusted->state().devices) {
        // An empty fingerprint shows as a dash.
        list.append(QVariantMap{{QStringLiteral("name"), device.name()},
                                {QStringLiteral("fingerprint"), device.fingerprint().isEmpty()
                                                                    ? QStringLiteral("\u2014")
                                                                    : shortFingerprint(device.fingerprint())},
                                {QStringLiteral("removeLabel"), QString(remove + u' ' + device.name())}});
    }
    return list;
}

bool SettingsScreenController::liveBackground() const {
    return !_holders.appearance || _holders.appearance->state().liveBackground;
}

QString SettingsScreenController::motionStrength() const {
    return winMotionStrengthName(_holders.appearance ? _holders.appearance->state().motionStrength
                                                     : WinMotionStrength::Balanced);
}

QString SettingsScreenController::motionStrengthShown() const {
    const QString strength = motionStrength();
    // Any name other than subtle and vivid reads as balanced, which is also the fallback without a
    // holder.
    if (strength == QLatin1String("subtle"))
        return _texts().wsSubtle();
    if (strength == QLatin1String("vivid"))
        return _texts().wsVivid();
    return _texts().wsBalanced();
}

bool SettingsScreenController::reduceMotion() const {
    // Asks for the effective value, which need not equal the one last given to setReduceMotion.
    return _holders.appearance && _holders.appearance->state().effectiveReduceMotion();
}

// ---- actions

void SettingsScreenController::selectCategory(int category) {
    // Valid categories run from 0 to kCategoryCount - 1. Choosing the current one again emits
    // nothing.
    if (category < 0 || category >= kCategoryCount || category == _category)
        return;
    _category = category;
    Q_EMIT categoryChanged();
}

void SettingsScreenController::shown() {
    if (_holders.general)
        _holders.general->syncLaunchAtStartup();
}

// With awaitStop the service starts again from stop's callback; without it, start follows the stop
// call directly.
void SettingsScreenController::_restartDiscovery(bool awaitStop) {
    WinDiscoveryService* discovery = _holders.discovery;
    if (!discovery)
        return;
    // The service reads name and colour when it starts, and announces at once on start.
    if (awaitStop) {
        // The callback may run after the service is gone, so it holds a QPointer, which turns null
        // then. It does not capture this, so it does not depend on the controller still existing.
        discovery->stop([service = QPointer<WinDiscoveryService>(discovery)] {
            if (service)
                service->start();
        });
        return;
    }
    discovery->stop();
    discovery->start();
}

QString SettingsScreenController::randomName() const {
    return _holders.names ? _holders.names->randomNameWithinRenameLimit() : QString();
}

void SettingsScreenController::rename(const QString& name) {
    // Trimmed before comparing: " Desk " on a device already called "Desk" changes nothing and
    // gives no notice.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !_holders.deviceName || trimmed == _holders.deviceName->state())
        return;
    if (!_holders.deviceName->rename(trimmed).ok()) {
        // Saying "saved" would be wrong, and peers would keep the old name anyway.
        _error(_texts().wsSaveFailed());
        return;
    }
    // Only after the name is stored, or the service would start with the old one.
    _restartDiscovery(false);
    _success(_texts().deviceNameSaved());
}

void SettingsScreenController::setDeviceColor(const QString& name) {
    // Choosing the current colour again does nothing, and a name outside the palette is ignored.
    if (!_holders.accent || name == _holders.accent->state() || !AccentPalette::contains(name))
        return;
    _holders.accent->set(name);
    const qint64 index = deviceColorIndexFor(name);
    // Moving from Teal to Emerald changes the accent, but the index stays 3, so peers have nothing
    // new to learn and discovery keeps running.
    if (!_holders.deviceColor || index == _holders.deviceColor->state())
        return;
    if (!_holders.deviceColor->set(index).ok()) {
        _error(_texts().wsSaveFailed());
        return;
    }
    _restartDiscovery(true);
}

void SettingsScreenController::setLaunchAtStartup(bool enable) {
    if (!_holders.general)
        return;
    if (!_holders.general->setLaunchAtStartup(enable)) {
        _error(_texts().wsStartupFailed());
        // The switch moved under the pointer: tell it where the setting really is.
        _publish();
    }
}

void SettingsScreenController::setCloseToTray(bool enable) {
    // Without a tray the switch shows off whatever is stored, so a write is refused then and the
    // stored choice survives.
    if (_holders.general && _trayAvailable)
        _holders.general->setCloseToTray(enable);
}

void SettingsScreenController::setTrayAvailable(bool available) {
    _trayAvailable = available;
    // Both closeToTray and its hint depend on the tray.
    _publish();
}

void SettingsScreenController::setSoundEnabled(bool enable) {
    // The switch moves at once and goes back if storing fails. Turning sound off without success
    // publishes off, then on again, then gives the error. A missing preferences store takes the
    // same way back.
    const bool previous = _soundEnabled;
    _soundEnabled = enable;
    _publish();
    if (_holders.preferences && _holders.preferences->setBool(key(PreferenceKeys::kNotificationSound), enable))
        return;
    _soundEnabled = previous;
    _publish();
    _error(_texts().wsSaveFailed());
}

QVariantList SettingsScreenController::languages(const QString& search) const { return LanguageList::entries(search); }

void SettingsScreenController::chooseLanguage(const QString& code) {
    // No publish is needed here: the holder's changed signal does it.
    if (_holders.language)
        _holders.language->setLanguage(code);
}

void SettingsScreenController::openSaveFolder() {
    // The steps run left to right and stop at the first failure. The folder is created if missing,
    // since openFolder expects an existing one, and each failure ends in the same notice.
    if (_saveFolder.isEmpty() || !QDir().mkpath(_saveFolder) || !_desktop.openFolder ||
        !_desktop.openFolder(_saveFolder))
        _error(_texts().couldNotOpenFolder());
}

void SettingsScreenController::saveFolderPicked(const QString& path) {
    if (path.isEmpty())
        return; // cancelled
    const QString folder = QDir::toNativeSeparators(path);
    // Stored first and shown after: if the write fails, _saveFolder still holds the previous
    // folder and nothing needs undoing.
    if (!_holders.preferences || !_holders.preferences->setString(key(PreferenceKeys::kSavePath), folder)) {
        _error(_texts().wsSaveFailed());
        return;
    }
    _saveFolder = folder;
    _publish();
    _success(_texts().saveLocationUpdated());
}

void SettingsScreenController::saveFolderPickerFailed() { _error(_texts().wsPickerFailed()); }

void SettingsScreenController::setOpenOnComplete(bool enable) {
    if (_holders.general)
        _holders.general->setOpenOnComplete(enable);
}

void SettingsScreenController::chooseFileSizeWarning(const QString& value) {
    if (_holders.general && value != _holders.general->state().fileSizeWarning)
        _holders.general->setFileSizeWarning(value);
}

void SettingsScreenController::setAutoAccept(bool enable) {
    // The value goes straight to the holder, and a refused write is reported.
    if (_holders.autoAccept && !_holders.autoAccept->set(enable))
        _error(_texts().wsSaveFailed());
}

void SettingsScreenController::refreshTrusted() {
    if (_holders.trusted)
        _holders.trusted->refresh();
}

void SettingsScreenController::removeTrusted(int index) {
    if (!_holders.trusted)
        return;
    const QList<KnownDevice>& devices = _holders.trusted->state().devices;
    // The index comes from a row on screen, and the list may have become shorter since it was
    // drawn; an index outside it is ignored.
    if (index >= 0 && index < devices.size())
        _holders.trusted->remove(devices.at(index));
}

void SettingsScreenController::clearTrusted() {
    if (_holders.trusted)
        _holders.trusted->clear();
}

void SettingsScreenController::copyFingerprint() {
    if (_loaded.fingerprint.isEmpty())
        return;
    // Calling an empty std::function throws, so a desktop without copyText is caught first and
    // counts as a failed copy. The full fingerprint is copied, not the short form.
    if (_desktop.copyText && _desktop.copyText(_loaded.fingerprint))
        _success(_texts().fingerprintCopied());
    else
        _error(_texts().wsSaveFailed());
}

void SettingsScreenController::openFirewallSettings() {
    // Without a firewall tool there is nothing to start, and no notice is given. Otherwise first
    // is the program and second its arguments.
    if (!_loaded.firewall)
        return;
    if (!_desktop.startProgram || !_desktop.startProgram(_loaded.firewall->first, _loaded.firewall->second))
        _error(_texts().couldNotOpenLink());
}

void SettingsScreenController::setLiveBackground(bool enable) {
    if (_holders.appearance && !_holders.appearance->setLiveBackground(enable))
        _error(_texts().wsSaveFailed());
}

void SettingsScreenController::chooseMotionStrength(const QString& strength) {
    const std::optional<WinMotionStrength> chosen = winMotionStrengthFromName(strength);
    // An unknown name gives no value and is ignored. That test has to stand before *chosen is
    // read.
    if (!_holders.appearance || !chosen || *chosen == _holders.appearance->state().motionStrength)
        return;
    if (!_holders.appearance->setMotionStrength(*chosen))
        _error(_texts().wsSaveFailed());
}

void SettingsScreenController::setReduceMotion(bool reduce) {
    if (_holders.appearance && !_holders.appearance->setReduceMotion(reduce))
        _error(_texts().wsSaveFailed());
}

void SettingsScreenController::openHelpLink(const QString& path) {
    if (!helpLinksShown())
        return;
    // The path is appended directly to the host, so it must bring its own leading slash or it
    // would run into the host name.
    const QUrl address(QStringLiteral("https://") + _loaded.webHost + path);
    // The address is checked before the desktop is asked, so a malformed one ends in the notice
    // instead of in the browser.
    if (!address.isValid() || !_desktop.openUrl || !_desktop.openUrl(address))
        _error(_texts().couldNotOpenLink());
}

} // namespace lumadrop
