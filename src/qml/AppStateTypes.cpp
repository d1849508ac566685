/*
 * Registers with QML, in one pass, what the interface reads from C++: record types first, then
 * enumerations, then the live state objects. Two small helpers put the enumerations and objects
 * under the same module name and version, so a QML file reaches them all with one import. The
 * objects come from AppServices and remain its own; nothing is created here.
 */
#include "qml/AppStateTypes.h"

#include "composition/AppServices.h"
#include "discovery/DeviceListModel.h"
#include "discovery/DiscoveredDevicesState.h"
#include "identity/DeviceColorNotifier.h"
#include "identity/DeviceNameNotifier.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinReceiveNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "send/DeviceSendListModel.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/DensityNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "update/WinUpdateService.h"

#include <QtQml>

namespace lumadrop {

namespace {

// QML files import the module by this text and version, so a change here must be made in their
// import lines too.
constexpr char kUri[] = "Lumadrop.State";
constexpr int kMajor = 1;
constexpr int kMinor = 0;
// The text QML reports when a file tries to create one of the enumerations as an object.
const QString kEnumOnly = QStringLiteral("an enumeration: read its values, create nothing");

template <typename T>
void singleton(T& instance, const char* name) {
    // The object's address is registered, not a copy, and the engine does not take ownership. The
    // object must live in the engine's thread.
    qmlRegisterSingletonInstance(kUri, kMajor, kMinor, name, &instance);
}

void enumeration(const QMetaObject& meta, const char* name) {
    qmlRegisterUncreatableMetaObject(meta, kUri, kMajor, kMinor, name, kEnumOnly);
}

} // namespace

void registerAppStateTypes(AppServices& services) {
    // Records travel inside variants: QML finds their properties through their meta types.
    qRegisterMetaType<GeneralPrefs>();
    qRegisterMetaType<AppLocale>();
    qRegisterMetaType<WinAppearancePrefs>();
    qRegisterMetaType<WinReceiveState>();
    qRegisterMetaType<IncomingRequestInfo>();
    // A record's Q_PROPERTY members are what QML can read: for this one name, size and type, but
    // not path or sha256.
    qRegisterMetaType<TransferFileInfo>();
    qRegisterMetaType<TrustedDevices>();
    qRegisterMetaType<KnownDevice>();
    qRegisterMetaType<DiscoveredDevices>();
    qRegisterMetaType<LocalDevice>();
    qRegisterMetaType<WinSendBasket>();
    qRegisterMetaType<PickedFile>();
    qRegisterMetaType<WinTextItem>();
    qRegisterMetaType<WinSendBatchState>();
    qRegisterMetaType<WinDeviceSend>();
    qRegisterMetaType<WinUpdateInfo>();

    // The quoted names are what QML code writes before a value. The C++ compiler does not check
    // them against QML, so a renamed one fails only when the QML runs.
    enumeration(ThemeModeEnum::staticMetaObject, "ThemeMode");
    enumeration(WinMotionStrengthEnum::staticMetaObject, "WinMotionStrength");
    enumeration(WinReceivePhaseEnum::staticMetaObject, "WinReceivePhase");
    enumeration(WinReceiveNoteEnum::staticMetaObject, "WinReceiveNote");
    enumeration(WinDeviceSendPhaseEnum::staticMetaObject, "WinDeviceSendPhase");
    enumeration(WinSendFailureEnum::staticMetaObject, "WinSendFailure");

    // Registration needs the complete class, not just a forward declaration, so a new entry here
    // also needs its header included above.
    singleton(services.generalPrefs(), "GeneralPrefsNotifier");
    singleton(services.language(), "LanguageNotifier");
    singleton(services.themeMode(), "ThemeModeNotifier");
    singleton(services.accentColor(), "AccentColorNotifier");
    singleton(services.density(), "DensityNotifier");
    singleton(services.appearance(), "WinAppearanceNotifier");
    singleton(services.deviceName(), "DeviceNameNotifier");
    singleton(services.deviceColor(), "DeviceColorNotifier");
    singleton(services.trustedDevices(), "WinTrustedDevicesNotifier");
    singleton(services.autoAccept(), "WinAutoAcceptNotifier");
    singleton(services.receiveState(), "WinReceiveNotifier");
    singleton(services.discoveredDevices(), "DiscoveredDevicesState");
    singleton(services.selection(), "WinSelectionNotifier");
    singleton(services.sendBatch(), "WinSendBatchNotifier");
    singleton(services.deviceList(), "DeviceListModel");
    singleton(services.deviceSendList(), "DeviceSendListModel");
    singleton(services.update(), "WinUpdateService");
}

} // namespace lumadrop
