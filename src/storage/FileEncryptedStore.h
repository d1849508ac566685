#pragma once

#include "storage/DataKeyProvider.h"
#include "storage/EncryptedStore.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace lumadrop {

// Named text values in one AES-256-GCM file per profile, rewritten atomically with a fresh nonce
// on every write. The data key comes from the user's key file or the OS key store (see open()).
// Plaintext values are held in memory only.
class FileEncryptedStore : public EncryptedStore {
public:
    // osKeys may be null where the platform has no key store.
    FileEncryptedStore(QString secretsFilePath, std::unique_ptr<DataKeyProvider> keyFile,
                       std::unique_ptr<DataKeyProvider> osKeys);
    ~FileEncryptedStore() override;

    void open(std::function<void(Result<void>)> done) override;
    bool isOpen() const override { return _open; }

    Result<std::optional<QString>> read(const QString& key) const override;
    Result<void> write(const QString& key, const QString& value) override;
    Result<void> remove(const QString& key) override;

    // Meaningful once open.
    Protection protection() const override { return _protection; }
    const QString& filePath() const { return _path; }

private:
    void _askOsKeys();
    void _createKey(DataKeyProvider& provider);
    void _finishOpen(QByteArray key, Protection protection);
    void _settle(Result<void> result);
    Result<void> _persist(const QHash<QString, QString>& values);
    bool _secretsFileExists() const;

    QString _path;
    std::unique_ptr<DataKeyProvider> _keyFile;
    std::unique_ptr<DataKeyProvider> _osKeys;
    std::function<void(Result<void>)> _pendingOpen;
    QByteArray _key;
    QHash<QString, QString> _values;
    Protection _protection = Protection::UserKeyFile;
    bool _open = false;
    // Queued callbacks die with the store.
    QObject _context;
};

} // namespace lumadrop
