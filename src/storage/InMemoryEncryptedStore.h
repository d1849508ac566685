/*
 * Declares a test double of the encrypted store whose failures are switched on and whose contents
 * are inspected by the test.
 */
#pragma once

#include "storage/EncryptedStore.h"

#include <QHash>

namespace lumadrop {

// Encrypted entries held in memory, for tests; opening, reads and writes can be made to fail.
class InMemoryEncryptedStore : public EncryptedStore {
public:
    void open(std::function<void(Result<void>)> done) override;
    bool isOpen() const override { return _open; }

    Result<std::optional<QString>> read(const QString& key) const override;
    Result<void> write(const QString& key, const QString& value) override;
    Result<void> remove(const QString& key) override;
    Protection protection() const override { return Protection::Memory; }

    void setFailOpen(bool fail) { _failOpen = fail; }
    void setFailReads(bool fail) { _failReads = fail; }
    // Makes remove fail as well as write.
    void setFailWrites(bool fail) { _failWrites = fail; }
    // Shows the entries even while the store is closed or reads are set to fail.
    const QHash<QString, QString>& values() const { return _values; }
    // Accepted calls of write and remove together; refused ones do not count.
    int writeCount() const { return _writeCount; }

private:
    QHash<QString, QString> _values;
    bool _open = false;
    bool _failOpen = false;
    bool _failReads = false;
    bool _failWrites = false;
    int _writeCount = 0;
};

} // namespace lumadrop
