/*
 * Keeps entries in a hash so tests can use a store without files or keys. open must succeed before
 * reads and changes do, and the failure switches make each operation report an error.
 */
#include "storage/InMemoryEncryptedStore.h"

namespace lumadrop {

void InMemoryEncryptedStore::open(std::function<void(Result<void>)> done) {
    // A failed open does not close a store that was opened before.
    if (_failOpen) {
        done(Result<void>::failure("store_unavailable", "The encrypted store could not be opened."));
        return;
    }
    _open = true;
    done(Result<void>::success());
}

Result<std::optional<QString>> InMemoryEncryptedStore::read(const QString& key) const {
    if (!_open || _failReads)
        return Result<std::optional<QString>>::failure("store_read_failed", "The encrypted store could not be read.");
    const auto it = _values.find(key);
    return it == _values.end() ? std::optional<QString>{} : std::optional<QString>{*it};
}

Result<void> InMemoryEncryptedStore::write(const QString& key, const QString& value) {
    if (!_open || _failWrites)
        return Result<void>::failure("store_write_failed", "The encrypted store could not be written.");
    ++_writeCount;
    _values.insert(key, value);
    return Result<void>::success();
}

Result<void> InMemoryEncryptedStore::remove(const QString& key) {
    if (!_open || _failWrites)
        return Result<void>::failure("store_write_failed", "The encrypted store could not be written.");
    // Counts a removal even when the key is absent.
    ++_writeCount;
    _values.remove(key);
    return Result<void>::success();
}

} // namespace lumadrop
