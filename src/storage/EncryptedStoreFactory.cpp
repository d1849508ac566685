/*
 * Builds the encrypted store of a profile from two key providers: a key file inside the profile
 * and the platform's own key store, DPAPI on Windows and the desktop keyring elsewhere.
 */
#include "storage/EncryptedStoreFactory.h"

#include "storage/FileEncryptedStore.h"
#include "storage/StorageConstants.h"
#include "storage/UserFileKeyProvider.h"

#ifdef Q_OS_WIN
#include "storage/windows/DpapiKeyProvider.h"
#else
#include "storage/KeychainKeyProvider.h"
#endif

namespace lumadrop {

std::unique_ptr<EncryptedStore> EncryptedStoreFactory::create(const ProfileDirectory& profile, Clock& clock) {
#ifdef Q_OS_WIN
    Q_UNUSED(clock);
    auto osKeys = std::make_unique<DpapiKeyProvider>(profile.filePath(QLatin1String(kDpapiKeyFileName)));
#else
    // The provider keeps a reference to clock, so clock must outlive the returned store.
    auto osKeys = std::make_unique<KeychainKeyProvider>(clock, profile.path());
#endif
    return std::make_unique<FileEncryptedStore>(
        profile.secretsFile(), std::make_unique<UserFileKeyProvider>(profile.keyFile()), std::move(osKeys));
}

} // namespace lumadrop
