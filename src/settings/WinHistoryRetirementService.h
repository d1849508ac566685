#pragma once

namespace lumadrop {

class EncryptedStore;
class PreferencesStore;

// Removes the transfer history that earlier versions kept.
class WinHistoryRetirementService {
public:
    WinHistoryRetirementService(EncryptedStore& secrets, PreferencesStore& preferences);

    // The encrypted entry first, then the two preferences. The first failure skips the rest until the
    // next start; the answer (true when every step ran) is only for tests, callers need not look.
    bool clearLegacyData();

private:
    EncryptedStore& _secrets;
    PreferencesStore& _preferences;
};

} // namespace lumadrop
