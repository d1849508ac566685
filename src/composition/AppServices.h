#pragma once

#include "core/Clock.h"
#include "core/MethodChannelRegistry.h"
#include "core/Result.h"
#include "storage/ProfileDirectory.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <optional>

namespace lumadrop {

class DeviceNameUtils;
class EncryptedStore;
class InterfaceAddressSource;
class WinDiscoveryService;
class LinuxConnectivityMonitor;
class ConnectivityMonitor;
class LocalLifecycleRecoveryService;
class PreferencesStore;
class ProfileLock;
class ReceiveSaveDirectory;
class StorageCapacityService;
class TlsCertService;
class WinLocalServerService;

// The one place that creates the process-wide services, in start order, for the desktop app and
// the command line alike. Everything else receives its collaborators from here.
class AppServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString profileDirectory;             // empty: LUMADROP_PROFILE_DIR, else the user's default
        std::optional<quint16> transferPort;  // the protocol's port unless set
        std::optional<quint16> discoveryPort; // the protocol's port unless set
        QString saveDirectoryOverride;        // wins over the stored save folder
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
    };

    explicit AppServices(Options options, QObject* parent = nullptr);
    ~AppServices() override;

    // Opens the profile and the encrypted store, then loads or creates the TLS identity.
    void init(std::function<void(Result<void>)> done);

    Clock& clock() { return *_clock; }
    const ProfileDirectory& profile() const { return *_profile; }
    PreferencesStore& preferences() { return *_preferences; }
    EncryptedStore& secrets() { return *_secrets; }
    MethodChannelRegistry& channels() { return _channels; }
    TlsCertService& identity() { return *_identity; }
    ReceiveSaveDirectory& saveDirectory() { return *_saveDirectory; }
    WinLocalServerService& server() { return *_server; }
    DeviceNameUtils& deviceNames() { return *_deviceNames; }
    WinDiscoveryService& discovery() { return *_discovery; }
    LocalLifecycleRecoveryService& recovery() { return *_recovery; }

private:
    void _initLocked(std::function<void(Result<void>)> done);

    Options _options;
    std::unique_ptr<Clock> _clock;
    std::optional<ProfileDirectory> _profile;
    std::unique_ptr<ProfileLock> _profileLock;
    MethodChannelRegistry _channels;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<EncryptedStore> _secrets;
    std::unique_ptr<TlsCertService> _identity;
    std::unique_ptr<ReceiveSaveDirectory> _saveDirectory;
    std::unique_ptr<StorageCapacityService> _capacity;
    std::unique_ptr<WinLocalServerService> _server;
    std::unique_ptr<DeviceNameUtils> _deviceNames;
    std::unique_ptr<InterfaceAddressSource> _interfaces;
    std::unique_ptr<WinDiscoveryService> _discovery;
    std::unique_ptr<ConnectivityMonitor> _connectivity;
    std::unique_ptr<LocalLifecycleRecoveryService> _recovery;
};

} // namespace lumadrop
