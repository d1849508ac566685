#include "settings/GeneralPrefsNotifier.h"

#include "core/StatePublisher.h"
#include "platform/StartupRegistration.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

namespace {

using namespace PreferenceKeys;

// Transfer modes of earlier versions and what they became.
constexpr std::pair<const char*, const char*> kTransferModeMigrations[] = {
    {"Cloud Only", "Cloud"},
    {"Local Only", "Local"},
};

QString key(const char* name) { return QString::fromLatin1(name); }

} // namespace

GeneralPrefsNotifier::GeneralPrefsNotifier(PreferencesStore& store, StartupRegistration& startup,
                                           CloseToTrayHook closeToTray, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _startup(startup)
    , _closeToTrayHook(std::move(closeToTray)) {}

void GeneralPrefsNotifier::load() {
    QString transferMode = _store.getString(key(kDefaultTransferMode)).value_or(key(kDefaultTransferModeDefault));
    for (const auto& [from, to] : kTransferModeMigrations) {
        if (transferMode == QLatin1String(from)) {
            transferMode = QString::fromLatin1(to);
            // A failed rewrite is tried again at the next start; the value in use is the new one.
            _store.setString(key(kDefaultTransferMode), transferMode);
            break;
        }
    }
    if (_disposed)
        return;

    GeneralPrefs loaded;
    loaded.defaultTransferMode = transferMode;
    loaded.fileSizeWarning = _store.getString(key(kFileSizeWarning)).value_or(key(kFileSizeWarningDefault));
    loaded.launchAtStartup = _store.getBool(key(kLaunchAtStartup)).value_or(kLaunchAtStartupDefault);
    loaded.openOnComplete = _store.getBool(key(kOpenOnComplete)).value_or(kOpenOnCompleteDefault);
    loaded.closeToTray = _store.getBool(key(kCloseToTray)).value_or(kCloseToTrayDefault);
    _replace(loaded);
    syncLaunchAtStartup();

    // The executable may have moved since the registration was written.
    if (_state.launchAtStartup)
        _setWindowsStartup(true);
}

void GeneralPrefsNotifier::setFileSizeWarning(const QString& threshold) {
    _replace(_state.copyWith({.fileSizeWarning = threshold}));
    // A failed write keeps the value for this run; nothing to tell the user.
    _store.setString(key(kFileSizeWarning), threshold);
}

void GeneralPrefsNotifier::setOpenOnComplete(bool enabled) {
    _replace(_state.copyWith({.openOnComplete = enabled}));
    _store.setBool(key(kOpenOnComplete), enabled);
}

void GeneralPrefsNotifier::setCloseToTray(bool enabled) {
    _replace(_state.copyWith({.closeToTray = enabled}));
    _store.setBool(key(kCloseToTray), enabled);
    if (_closeToTrayHook)
        _closeToTrayHook(enabled);
}

bool GeneralPrefsNotifier::setLaunchAtStartup(bool enable) {
    const bool previous = _state.launchAtStartup;
    if (!_setWindowsStartup(enable))
        return false;
    _replace(_state.copyWith({.launchAtStartup = enable}));
    if (_store.setBool(key(kLaunchAtStartup), enable))
        return true;
    // The stored flag decides the next start: keep the system registration in line with it.
    _replace(_state.copyWith({.launchAtStartup = previous}));
    _setWindowsStartup(previous);
    return false;
}

void GeneralPrefsNotifier::syncLaunchAtStartup() {
    const std::optional<bool> registered = _startup.isEnabled();
    if (!registered || *registered == _state.launchAtStartup)
        return;
    _replace(_state.copyWith({.launchAtStartup = *registered}));
    _store.setBool(key(kLaunchAtStartup), *registered);
}

void GeneralPrefsNotifier::_replace(const GeneralPrefs& next) { StatePublisher::publish(this, _state, next); }

bool GeneralPrefsNotifier::_setWindowsStartup(bool enable) { return _startup.setEnabled(enable); }

} // namespace lumadrop
