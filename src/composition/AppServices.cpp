/*
 * Builds the application's services in the order they depend on each other and owns them. Startup
 * is a chain of callbacks: init() chooses the profile and takes its lock, _initLocked() creates
 * the stores and network services, opens the secrets and loads the identity, and _createHolders()
 * adds the notifiers and list models on top. The first failure ends the chain and is handed to the
 * caller's callback. The server and discovery are only constructed here; starting them is left to
 * the caller.
 */
#include "composition/AppServices.h"

#include "composition/LocalLifecycleRecoveryService.h"
#include "core/Logging.h"
#include "core/SystemClock.h"
#include "discovery/DeviceListModel.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceColorNotifier.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/InstallerLauncher.h"
#include "platform/InterfaceAddressSource.h"
#include "platform/StartupRegistration.h"
#include "platform/StorageChannelHandler.h"
#include "receive/KnownDevicesService.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinLocalServerService.h"
#include "receive/WinReceiveNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "send/DeviceSendListModel.h"
#include "send/PeerCancelNotifier.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/DensityNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/NotificationPrefsNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "storage/EncryptedStoreFactory.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/ProfileLock.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace lumadrop {

AppServices::AppServices(Options options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
    , _clock(std::make_unique<SystemClock>()) {}

// Defined here, where the service headers are included, because a unique_ptr can delete only a
// complete type.
AppServices::~AppServices() = default;

void AppServices::init(std::function<void(Result<void>)> done) {
    const QString path =
        ProfileDirectory::choosePath(_options.profileDirectory, QProcessEnvironment::systemEnvironment());
    Result<ProfileDirectory> profile = ProfileDirectory::open(path);
    // Only a folder that could not be created is tolerated: the run goes on with an unwritable
    // profile at the same path. Other errors end the startup.
    if (!profile.ok() && profile.error().code != QLatin1String("profile_create_failed")) {
        done(profile.error());
        return;
    }
    _profile = profile.ok() ? profile.value() : ProfileDirectory::unwritable(path);
    _profileWritable = _profile->isWritable();
    if (!_profileWritable) {
        // Nothing can be written there, so no other process can be half-way through making it either.
        qCWarning(lcStorage) << "profile folder cannot be written to:" << _profile->path();
        _initLocked(std::move(done));
        return;
    }
    // Everything read from the profile is read under its lock: a process that finds the profile
    // being created by another waits, then loads what that one made.
    _profileLock = std::make_unique<ProfileLock>(*_profile, *_clock);
    // The wrapped callback gets success and failure alike, so the lock is released on both paths,
    // and before done runs: whatever the caller starts from there does not hold up another
    // process. Since this object is captured, it must outlive the startup.
    _profileLock->acquire([this, done = std::move(done)](Result<void> locked) mutable {
        if (!locked.ok()) {
            done(locked);
            return;
        }
        _initLocked([this, done = std::move(done)](Result<void> ready) {
            _profileLock->release();
            done(ready);
        });
    });
}

// Runs with the profile lock held, or without one when the profile cannot be written. The
// constructors take references to objects made further up, so moving a line can dereference a null
// pointer.
void AppServices::_initLocked(std::function<void(Result<void>)> done) {
    _preferences = std::make_unique<JsonPreferencesStore>(_profile->preferencesFile());
    // The host's storage channel; the app side asks it for free space before storing files.
    StorageChannelHandler::install(_channels);
    _saveDirectory = std::make_unique<ReceiveSaveDirectory>(_preferences.get());
    if (!_options.saveDirectoryOverride.isEmpty())
        _saveDirectory->setOverride(_options.saveDirectoryOverride);
    _capacity = std::make_unique<StorageCapacityService>(_channels);
    // An unwritable profile without secrets gets an identity for this run only.
    if (_profileWritable || QFileInfo::exists(_profile->secretsFile()))
        _secrets = EncryptedStoreFactory::create(*_profile, *_clock);
    else
        _secrets = std::make_unique<InMemoryEncryptedStore>();
    _identity = std::make_unique<TlsCertService>(*_secrets, *_clock);
    WinLocalServerService::Options serverOptions;
    serverOptions.bindAddress = _options.bindAddress;
    if (_options.transferPort)
        serverOptions.port = *_options.transferPort;
    _server = std::make_unique<WinLocalServerService>(*_clock, *_identity, *_saveDirectory, *_capacity, serverOptions);
    _deviceNames = std::make_unique<DeviceNameUtils>(*_preferences);
    _interfaces = InterfaceAddressSource::createDefault();
    WinDiscoveryService::Options discoveryOptions;
    // Taken from the server's options after the override was applied, so both are given the same
    // port, whether it was chosen or is the default.
    discoveryOptions.transferPort = serverOptions.port;
    if (_options.discoveryPort)
        discoveryOptions.discoveryPort = *_options.discoveryPort;
    _discovery =
        std::make_unique<WinDiscoveryService>(*_clock, *_deviceNames, *_identity, *_interfaces, discoveryOptions);
    _connectivity = ConnectivityMonitor::createDefault();
    _recovery = std::make_unique<LocalLifecycleRecoveryService>(*_clock, _connectivity.get());
    _recovery->setRecoverNetwork(
        [this](std::function<void(bool)> finished) { _discovery->recoverNetwork(std::move(finished)); });
    // The server's callback carries no result, so its completion is reported as success; network
    // recovery above passes on its own outcome.
    _recovery->setRecoverServer(
        [this](std::function<void(bool)> finished) { _server->recoverAvailability([finished] { finished(true); }); });

    // The identity service works on the secrets store, so it is initialised only after the store
    // has opened. The callback is copied into the inner lambda, since the outer one still needs it
    // for its own failure.
    _secrets->open([this, done = std::move(done)](Result<void> opened) {
        if (!opened.ok()) {
            done(opened);
            return;
        }
        _identity->init([this, done](Result<void> loaded) {
            if (!loaded.ok()) {
                done(loaded);
                return;
            }
            // Name and colour are made on first read: settle them while the profile is still locked. A
            // store failure shows again where they are needed (discovery stays stopped), as before.
            if (!_profileWritable)
                _holdNamesForRun();
            (void)_deviceNames->getDeviceName();
            (void)_deviceNames->getDeviceColorIndex();
            // These come last, and done follows them, so a caller told of success finds the
            // holders in place.
            _recovery->init();
            _createHolders();
            done(loaded);
        });
    });
}

// Only keys missing from the preferences are filled: a read-only profile with a stored name but no
// colour keeps its name and gets a drawn colour. The drawing happens in a separate memory store,
// so nothing is written to the profile. The cast is valid because _initLocked() creates exactly
// this type, and holdForRun() is called through it.
void AppServices::_holdNamesForRun() {
    // Drawn as a new profile would draw them, then held in memory: the device can still be found.
    auto* preferences = static_cast<JsonPreferencesStore*>(_preferences.get());
    InMemoryPreferencesStore drawn;
    DeviceNameUtils names(drawn);
    const Result<QString> name = names.getDeviceName();
    const Result<qint64> color = names.getDeviceColorIndex();
    if (!preferences->contains(DeviceNameUtils::kNameKey) && name.ok())
        preferences->holdForRun(DeviceNameUtils::kNameKey, name.value().toStdString());
    if (!preferences->contains(DeviceNameUtils::kColorKey) && color.ok())
        preferences->holdForRun(DeviceNameUtils::kColorKey, color.value());
}

// Needs the secrets open and the services of _initLocked() in place. Order counts within it too:
// the send batch takes the peer cancels, the device list takes the discovered devices, and the
// updates take the language.
void AppServices::_createHolders() {
    // Preferences and appearance.
    _startup = StartupRegistration::createDefault();
    _generalPrefs = std::make_unique<GeneralPrefsNotifier>(*_preferences, *_startup);
    _language = std::make_unique<LanguageNotifier>(*_preferences);
    _notificationPrefs = std::make_unique<NotificationPrefsNotifier>(*_preferences);
    _themeMode = std::make_unique<ThemeModeNotifier>(*_preferences);
    _accentColor = std::make_unique<AccentColorNotifier>(*_preferences);
    _density = std::make_unique<DensityNotifier>(*_preferences);
    _appearance = std::make_unique<WinAppearanceNotifier>(*_preferences, _options.systemMotion);
    _deviceName = std::make_unique<DeviceNameNotifier>(*_deviceNames);
    _deviceColor = std::make_unique<DeviceColorNotifier>(*_deviceNames);
    // Receiving: the trusted list reads the encrypted store, open by now.
    _knownDevices = std::make_unique<KnownDevicesService>(*_secrets, *_preferences);
    _trustedDevices = std::make_unique<WinTrustedDevicesNotifier>(*_knownDevices);
    _autoAccept = std::make_unique<WinAutoAcceptNotifier>(*_preferences);
    _receiveState = std::make_unique<WinReceiveNotifier>(*_server, *_knownDevices, *_preferences, *_clock);
    // Discovery and sending.
    _discoveredDevices = std::make_unique<DiscoveredDevicesState>(*_discovery);
    _selection = std::make_unique<WinSelectionNotifier>(*_clock);
    _peerCancels = std::make_unique<PeerCancelNotifier>(*_identity, *_clock);
    _sendBatch = std::make_unique<WinSendBatchNotifier>(*_identity, *_clock, *_peerCancels, *_deviceNames);
    _deviceList = std::make_unique<DeviceListModel>(*_discoveredDevices);
    _deviceSendList = std::make_unique<DeviceSendListModel>(*_sendBatch);
    // Updates: nothing is fetched until the app asks for a check.
    _installerLauncher = InstallerLauncher::createDefault();
    WinUpdateService::Options updateOptions;
    // An unset host keeps the default of the update options, while the extra certificates are
    // passed on in either case.
    if (_options.updateHost)
        updateOptions.host = *_options.updateHost;
    updateOptions.extraCaCertificates = _options.updateCaCertificates;
    _update = std::make_unique<WinUpdateService>(*_clock, _connectivity.get(), _language.get(), *_installerLauncher,
                                                 updateOptions);
    _updateActions = std::make_unique<WinUpdateActions>(*_update);
}

// Separate from init() and valid only after it has succeeded, because the holders it loads do not
// exist before.
void AppServices::loadAppearance() {
    _language->load();
    _notificationPrefs->load();
    _themeMode->load();
    _accentColor->load();
    _density->load();
    _appearance->load();
}

} // namespace lumadrop
