#pragma once

#include "core/Error.h"
#include "storage/EncryptedStore.h"

#include <QByteArray>

#include <functional>

namespace lumadrop {

// Keeps the data key of one profile's encrypted store somewhere the current user alone can reach.
class DataKeyProvider {
public:
    struct Outcome {
        enum class Status {
            Ok,          // read: the key is in `key`; store: the key was kept
            NotFound,    // read only: the backend answered and holds no key for this profile
            Unavailable, // no such backend here (no keyring service): another place may be used
            Failed,      // the backend is there but refused, broke or did not answer in time
        };
        Status status = Status::Failed;
        QByteArray key;
        Error error;

        static Outcome ok(QByteArray key = {}) { return {Status::Ok, std::move(key), {}}; }
        static Outcome notFound() { return {Status::NotFound, {}, {}}; }
        static Outcome unavailable(QString code, QString message) {
            return {Status::Unavailable, {}, {std::move(code), std::move(message)}};
        }
        static Outcome failed(QString code, QString message) {
            return {Status::Failed, {}, {std::move(code), std::move(message)}};
        }
    };
    using Callback = std::function<void(Outcome)>;

    virtual ~DataKeyProvider() = default;

    // done runs exactly once, possibly before the call returns; never after the provider is gone.
    virtual void readKey(Callback done) = 0;
    // Keeps a newly made key; fails rather than replace a key that is already kept.
    virtual void storeKey(const QByteArray& key, Callback done) = 0;
    virtual EncryptedStore::Protection protection() const = 0;
};

} // namespace lumadrop
