#pragma once

#include "core/Clock.h"
#include "storage/EncryptedStore.h"
#include "storage/ProfileDirectory.h"

#include <memory>

namespace lumadrop {

// Picks the OS key store of this platform for a profile's encrypted store.
class EncryptedStoreFactory {
public:
    static std::unique_ptr<EncryptedStore> create(const ProfileDirectory& profile, Clock& clock);
};

} // namespace lumadrop
