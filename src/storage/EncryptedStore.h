#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumadrop {

// Named text values protected for the current user (key material, trusted devices).
class EncryptedStore {
public:
    enum class Protection {
        OsKeyring,   // the data key is held by the desktop's secret service / DPAPI
        UserKeyFile, // no keyring answered: the data key sits in a file only the user can read
        Memory,      // test double, nothing persisted
    };

    virtual ~EncryptedStore() = default;

    // Opening may wait for the keyring; done runs on the event loop. Reads and writes before a
    // successful open fail.
    virtual void open(std::function<void(Result<void>)> done) = 0;
    virtual bool isOpen() const = 0;

    virtual Result<std::optional<QString>> read(const QString& key) const = 0;
    virtual Result<void> write(const QString& key, const QString& value) = 0;
    virtual Result<void> remove(const QString& key) = 0;

    virtual Protection protection() const = 0;
};

} // namespace lumadrop
