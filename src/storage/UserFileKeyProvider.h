#pragma once

#include "storage/DataKeyProvider.h"

#include <QString>

namespace lumadrop {

// The data key in a file that only its owner may read or write (mode 0600). Used where no keyring
// answers; a key file that others could read is refused, not used.
class UserFileKeyProvider : public DataKeyProvider {
public:
    explicit UserFileKeyProvider(QString keyFilePath);

    void readKey(Callback done) override;
    void storeKey(const QByteArray& key, Callback done) override;
    EncryptedStore::Protection protection() const override { return EncryptedStore::Protection::UserKeyFile; }

    const QString& keyFilePath() const { return _path; }

private:
    Outcome _read() const;
    Outcome _store(const QByteArray& key) const;

    QString _path;
};

} // namespace lumadrop
