#pragma once

#include "storage/DataKeyProvider.h"

#include <QString>

namespace lumadrop {

// Windows: the data key sealed with DPAPI for the current user (CryptProtectData) and kept as a
// blob in the profile folder; only this user's logon can unseal it.
class DpapiKeyProvider : public DataKeyProvider {
public:
    explicit DpapiKeyProvider(QString blobFilePath);

    void readKey(Callback done) override;
    void storeKey(const QByteArray& key, Callback done) override;
    EncryptedStore::Protection protection() const override { return EncryptedStore::Protection::OsKeyring; }

private:
    QString _path;
};

} // namespace lumadrop
