#include "settings/WinHistoryRetirementService.h"

#include "storage/EncryptedStore.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

WinHistoryRetirementService::WinHistoryRetirementService(EncryptedStore& secrets, PreferencesStore& preferences)
    : _secrets(secrets)
    , _preferences(preferences) {}

bool WinHistoryRetirementService::clearLegacyData() {
    using namespace PreferenceKeys;
    // Removing an entry that is not there succeeds, so every start runs all three steps.
    return _secrets.remove(QString::fromLatin1(kLegacyLocalHistorySecure)).ok() &&
           _preferences.remove(QString::fromLatin1(kLegacyLocalHistory)) &&
           _preferences.remove(QString::fromLatin1(kLegacyHideHistory));
}

} // namespace lumadrop
