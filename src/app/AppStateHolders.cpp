#include "app/AppStateHolders.h"

#include "composition/AppServices.h"
#include "platform/StartupRegistration.h"
#include "platform/SystemMotionSetting.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinReceiveNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/DensityNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "storage/InMemoryPreferencesStore.h"

namespace lumadrop {

AppStateHolders::AppStateHolders(AppServices* services, QObject* parent) : QObject(parent) {
    if (!services)
        _memoryPreferences = std::make_unique<InMemoryPreferencesStore>();
    PreferencesStore& preferences = services ? services->preferences() : *_memoryPreferences;
    _systemMotion = SystemMotionSetting::createDefault();
    _startup = StartupRegistration::createDefault();
    _themeMode = std::make_unique<ThemeModeNotifier>(preferences);
    _accent = std::make_unique<AccentColorNotifier>(preferences);
    _density = std::make_unique<DensityNotifier>(preferences);
    _language = std::make_unique<LanguageNotifier>(preferences);
    _appearance = std::make_unique<WinAppearanceNotifier>(preferences, *_systemMotion);
    _general = std::make_unique<GeneralPrefsNotifier>(preferences, *_startup);
    _themeMode->load();
    _accent->load();
    _density->load();
    _language->load();
    _appearance->load();
    _general->load();
    if (services) {
        _knownDevices = std::make_unique<KnownDevicesService>(services->secrets(), services->preferences());
        _receive = std::make_unique<WinReceiveNotifier>(services->server(), *_knownDevices, services->preferences(),
                                                        services->clock());
    }
}

AppStateHolders::~AppStateHolders() {
    if (_receive)
        _receive->dispose();
}

} // namespace lumadrop
