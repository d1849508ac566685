#pragma once

#include "core/Clock.h"
#include "core/MethodChannelRegistry.h"
#include "core/Result.h"
#include "storage/ProfileDirectory.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>

#include <memory>
#include <optional>

namespace lumadrop {

class AccentColorNotifier;
class DensityNotifier;
class DeviceListModel;
class DeviceSendListModel;
class DeviceColorNotifier;
class DeviceNameNotifier;
class DeviceNameUtils;
class DiscoveredDevicesState;
class EncryptedStore;
class GeneralPrefsNotifier;
class KnownDevicesService;
class LanguageNotifier;
class NotificationPrefsNotifier;
class PeerCancelNotifier;
class StartupRegistration;
class SystemMotionSetting;
class ThemeModeNotifier;
class WinAppearanceNotifier;
class WinAutoAcceptNotifier;
class WinReceiveNotifier;
class WinSelectionNotifier;
class WinSendBatchNotifier;
class WinTrustedDevicesNotifier;
class InterfaceAddressSource;
class WinDiscoveryService;
class ConnectivityMonitor;
class InstallerLauncher;
class WinUpdateActions;
class WinUpdateService;
class LocalLifecycleRecoveryService;
class PreferencesStore;
class ProfileLock;
class ReceiveSaveDirectory;
class StorageCapacityService;
class TlsCertService;
class WinLocalServerService;

// The one place that creates the process-wide services and the state holders that screens watch, in
// start order, for the desktop app and the command line alike. Everything else receives its
// collaborators from here. Holders start with their defaults: the desktop app calls loadAppearance()
// at start and loads the general preferences when a screen first needs them; the command line reads
// only what it uses.
class AppServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString profileDirectory;             // empty: LUMADROP_PROFILE_DIR, else the user's default
        std::optional<quint16> transferPort;  // the protocol's port unless set
        std::optional<quint16> discoveryPort; // the protocol's port unless set
        QString saveDirectoryOverride;        // wins over the stored save folder
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
        // The desktop's reduced-motion choice; none in a headless process, which then follows no system
        // setting. Must outlive this object.
        SystemMotionSetting* systemMotion = nullptr;
        // The update host and the certificate authorities trusted for it on top of the system's (tests).
        std::optional<QString> updateHost; // the build's setting unless set
        QList<QSslCertificate> updateCaCertificates;
    };

    explicit AppServices(Options options, QObject* parent = nullptr);
    ~AppServices() override;

    // Opens the profile and the encrypted store, then loads or creates the TLS identity. The state
    // holders exist once done reports success.
    void init(std::function<void(Result<void>)> done);
    // Language, theme, accent, density and motion: what the app root reads before its first frame.
    void loadAppearance();

    Clock& clock() { return *_clock; }
    const ProfileDirectory& profile() const { return *_profile; }
    // False when the profile folder cannot be written to: the services run on what could be read (or on
    // a fresh identity for this run), and every change the user makes fails as a save failure.
    bool profileWritable() const { return _profileWritable; }
    PreferencesStore& preferences() { return *_preferences; }
    EncryptedStore& secrets() { return *_secrets; }
    MethodChannelRegistry& channels() { return _channels; }
    TlsCertService& identity() { return *_identity; }
    ReceiveSaveDirectory& saveDirectory() { return *_saveDirectory; }
    WinLocalServerService& server() { return *_server; }
    DeviceNameUtils& deviceNames() { return *_deviceNames; }
    WinDiscoveryService& discovery() { return *_discovery; }
    LocalLifecycleRecoveryService& recovery() { return *_recovery; }
    KnownDevicesService& knownDevices() { return *_knownDevices; }
    // Updates: the desktop hands in the toast facility (WinUpdateService::setDesktop), the browser and
    // the process exit (WinUpdateActions::setOpenUrl, setQuit).
    WinUpdateService& update() { return *_update; }
    WinUpdateActions& updateActions() { return *_updateActions; }

    // State holders.
    GeneralPrefsNotifier& generalPrefs() { return *_generalPrefs; }
    LanguageNotifier& language() { return *_language; }
    NotificationPrefsNotifier& notificationPrefs() { return *_notificationPrefs; }
    ThemeModeNotifier& themeMode() { return *_themeMode; }
    AccentColorNotifier& accentColor() { return *_accentColor; }
    DensityNotifier& density() { return *_density; }
    WinAppearanceNotifier& appearance() { return *_appearance; }
    DeviceNameNotifier& deviceName() { return *_deviceName; }
    DeviceColorNotifier& deviceColor() { return *_deviceColor; }
    WinTrustedDevicesNotifier& trustedDevices() { return *_trustedDevices; }
    WinAutoAcceptNotifier& autoAccept() { return *_autoAccept; }
    WinReceiveNotifier& receiveState() { return *_receiveState; }
    DiscoveredDevicesState& discoveredDevices() { return *_discoveredDevices; }
    WinSelectionNotifier& selection() { return *_selection; }
    PeerCancelNotifier& peerCancels() { return *_peerCancels; }
    WinSendBatchNotifier& sendBatch() { return *_sendBatch; }
    // The device list and the batch's sends as rows, for list views.
    DeviceListModel& deviceList() { return *_deviceList; }
    DeviceSendListModel& deviceSendList() { return *_deviceSendList; }

private:
    void _initLocked(std::function<void(Result<void>)> done);
    void _createHolders();
    void _holdNamesForRun();

    Options _options;
    std::unique_ptr<Clock> _clock;
    std::optional<ProfileDirectory> _profile;
    bool _profileWritable = true;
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
    std::unique_ptr<StartupRegistration> _startup;
    std::unique_ptr<KnownDevicesService> _knownDevices;
    std::unique_ptr<InstallerLauncher> _installerLauncher;
    std::unique_ptr<WinUpdateService> _update;
    std::unique_ptr<WinUpdateActions> _updateActions;
    // Holders last, so that they go before the services they watch.
    std::unique_ptr<GeneralPrefsNotifier> _generalPrefs;
    std::unique_ptr<LanguageNotifier> _language;
    std::unique_ptr<NotificationPrefsNotifier> _notificationPrefs;
    std::unique_ptr<ThemeModeNotifier> _themeMode;
    std::unique_ptr<AccentColorNotifier> _accentColor;
    std::unique_ptr<DensityNotifier> _density;
    std::unique_ptr<WinAppearanceNotifier> _appearance;
    std::unique_ptr<DeviceNameNotifier> _deviceName;
    std::unique_ptr<DeviceColorNotifier> _deviceColor;
    std::unique_ptr<WinTrustedDevicesNotifier> _trustedDevices;
    std::unique_ptr<WinAutoAcceptNotifier> _autoAccept;
    std::unique_ptr<WinReceiveNotifier> _receiveState;
    std::unique_ptr<DiscoveredDevicesState> _discoveredDevices;
    std::unique_ptr<WinSelectionNotifier> _selection;
    std::unique_ptr<PeerCancelNotifier> _peerCancels;
    std::unique_ptr<WinSendBatchNotifier> _sendBatch;
    std::unique_ptr<DeviceListModel> _deviceList;
    std::unique_ptr<DeviceSendListModel> _deviceSendList;
};

} // namespace lumadrop
