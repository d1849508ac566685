#include "composition/AppServices.h"

#include "composition/LocalLifecycleRecoveryService.h"
#include "core/SystemClock.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/InterfaceAddressSource.h"
#include "platform/StorageChannelHandler.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/WinLocalServerService.h"
#include "storage/EncryptedStoreFactory.h"
#include "storage/JsonPreferencesStore.h"

#include <QProcessEnvironment>

namespace lumadrop {

AppServices::AppServices(Options options, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
    , _clock(std::make_unique<SystemClock>()) {}

AppServices::~AppServices() = default;

void AppServices::init(std::function<void(Result<void>)> done) {
    const QString path =
        ProfileDirectory::choosePath(_options.profileDirectory, QProcessEnvironment::systemEnvironment());
    Result<ProfileDirectory> profile = ProfileDirectory::open(path);
    if (!profile.ok()) {
        done(profile.error());
        return;
    }
    _profile = profile.value();
    _preferences = std::make_unique<JsonPreferencesStore>(_profile->preferencesFile());
    // The host's storage channel; the app side asks it for free space before storing files.
    StorageChannelHandler::install(_channels);
    _saveDirectory = std::make_unique<ReceiveSaveDirectory>(_preferences.get());
    if (!_options.saveDirectoryOverride.isEmpty())
        _saveDirectory->setOverride(_options.saveDirectoryOverride);
    _capacity = std::make_unique<StorageCapacityService>(_channels);
    _secrets = EncryptedStoreFactory::create(*_profile, *_clock);
    _identity = std::make_unique<TlsCertService>(*_secrets, *_clock);
    WinLocalServerService::Options serverOptions;
    serverOptions.bindAddress = _options.bindAddress;
    if (_options.transferPort)
        serverOptions.port = *_options.transferPort;
    _server = std::make_unique<WinLocalServerService>(*_clock, *_identity, *_saveDirectory, *_capacity, serverOptions);
    _deviceNames = std::make_unique<DeviceNameUtils>(*_preferences);
    _interfaces = InterfaceAddressSource::createDefault();
    WinDiscoveryService::Options discoveryOptions;
    discoveryOptions.transferPort = serverOptions.port;
    if (_options.discoveryPort)
        discoveryOptions.discoveryPort = *_options.discoveryPort;
    _discovery =
        std::make_unique<WinDiscoveryService>(*_clock, *_deviceNames, *_identity, *_interfaces, discoveryOptions);
    _connectivity = ConnectivityMonitor::createDefault();
    _recovery = std::make_unique<LocalLifecycleRecoveryService>(*_clock, _connectivity.get());
    _recovery->setRecoverNetwork(
        [this](std::function<void(bool)> finished) { _discovery->recoverNetwork(std::move(finished)); });
    _recovery->setRecoverServer(
        [this](std::function<void(bool)> finished) { _server->recoverAvailability([finished] { finished(true); }); });

    _secrets->open([this, done = std::move(done)](Result<void> opened) {
        if (!opened.ok()) {
            done(opened);
            return;
        }
        _identity->init([this, done](Result<void> loaded) {
            if (loaded.ok())
                _recovery->init();
            done(loaded);
        });
    });
}

} // namespace lumadrop
