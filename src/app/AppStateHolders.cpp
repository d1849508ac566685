/*
 * Gives the screens one set of preference holders whether or not the services started. With
 * services, each accessor forwards to theirs; without, the constructor builds its own set over an
 * in-memory store, so changes last only as long as this object. The choice rests on _services,
 * which is set once, so callers never see a mix of both sets.
 */
#include "app/AppStateHolders.h"

#include "composition/AppServices.h"
#include "platform/StartupRegistration.h"
#include "receive/WinReceiveNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/DensityNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "storage/InMemoryPreferencesStore.h"

namespace lumadrop {

AppStateHolders::AppStateHolders(AppServices* services, QObject* parent) : QObject(parent), _services(services) {
    if (_services) {
        _services->loadAppearance();
        _services->generalPrefs().load();
        // The members below stay null from here on, which is why the accessors must test _services
        // before dereferencing them.
        return;
    }
    // The store and the startup registration come first because the notifiers are constructed from
    // them. They are also declared first in the class, so they are destroyed after the notifiers.
    _memoryPreferences = std::make_unique<InMemoryPreferencesStore>();
    _startup = StartupRegistration::createDefault();
    _themeMode = std::make_unique<ThemeModeNotifier>(*_memoryPreferences);
    _accent = std::make_unique<AccentColorNotifier>(*_memoryPreferences);
    _density = std::make_unique<DensityNotifier>(*_memoryPreferences);
    _language = std::make_unique<LanguageNotifier>(*_memoryPreferences);
    _appearance = std::make_unique<WinAppearanceNotifier>(*_memoryPreferences, nullptr);
    _general = std::make_unique<GeneralPrefsNotifier>(*_memoryPreferences, *_startup);
    _themeMode->load();
    _accent->load();
    _density->load();
    _language->load();
    _appearance->load();
    _general->load();
}

AppStateHolders::~AppStateHolders() = default;

ThemeModeNotifier& AppStateHolders::themeMode() { return _services ? _services->themeMode() : *_themeMode; }

AccentColorNotifier& AppStateHolders::accent() { return _services ? _services->accentColor() : *_accent; }

DensityNotifier& AppStateHolders::density() { return _services ? _services->density() : *_density; }

LanguageNotifier& AppStateHolders::language() { return _services ? _services->language() : *_language; }

WinAppearanceNotifier& AppStateHolders::appearance() { return _services ? _services->appearance() : *_appearance; }

GeneralPrefsNotifier& AppStateHolders::general() { return _services ? _services->generalPrefs() : *_general; }

// The one holder with no in-memory substitute, so callers must handle null.
WinReceiveNotifier* AppStateHolders::receive() { return _services ? &_services->receiveState() : nullptr; }

} // namespace lumadrop
