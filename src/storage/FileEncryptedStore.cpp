/*
 * Opens, reads and rewrites one sealed file of named text values. Opening is a chain of provider
 * callbacks: a key is looked up or made, _finishOpen decrypts the file with it and fills _values,
 * and the chain ends in _settle, which reports to the caller. From then on reads are answered from
 * _values alone, while changes go through _persist, which seals the whole map again. _pendingOpen
 * holds the caller's callback and also marks an open in progress.
 */
#include "storage/FileEncryptedStore.h"

#include "core/Json.h"
#include "storage/SecretsEnvelope.h"
#include "storage/StorageConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace lumadrop {

namespace {

using Status = DataKeyProvider::Outcome::Status;

void cleanse(QByteArray& a) {
    if (!a.isEmpty())
        OPENSSL_cleanse(a.data(), size_t(a.size()));
}

void cleanse(std::string& s) {
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
}

Result<void> notOpen() { return Result<void>::failure("store_not_open", "The encrypted store is not open."); }

} // namespace

FileEncryptedStore::FileEncryptedStore(QString secretsFilePath, std::unique_ptr<DataKeyProvider> keyFile,
                                       std::unique_ptr<DataKeyProvider> osKeys)
    : _path(std::move(secretsFilePath))
    , _keyFile(std::move(keyFile))
    , _osKeys(std::move(osKeys)) {}

FileEncryptedStore::~FileEncryptedStore() { cleanse(_key); }

// exists() follows links and is false for a dangling one, so the link itself is checked too. A
// dangling link then counts as an existing file and leads to an error, not to a new key.
bool FileEncryptedStore::_secretsFileExists() const { return QFileInfo::exists(_path) || QFileInfo(_path).isSymLink(); }

// Where the data key comes from, in order:
//  1. a key file in the profile, when there is one (it was made because no keyring answered);
//  2. the OS key store: its item for this profile, or else a new key kept there;
//  3. a new key file, when the OS key store is not there at all (headless session, no service).
// A new key is made only while no secrets file exists: an existing file whose key cannot be found
// is an error, never replaced. A key store that refuses or does not answer in time is an error too,
// not a reason to fall back to a weaker place.
void FileEncryptedStore::open(std::function<void(Result<void>)> done) {
    // A repeated call gets its own answer and leaves an open in progress undisturbed. The answer
    // is posted, so done does not run inside this call.
    if (_open || _pendingOpen) {
        const Result<void> result =
            _open ? Result<void>::success() : Result<void>::failure("store_busy", "The store is already opening.");
        QMetaObject::invokeMethod(
            &_context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
        return;
    }
    // Set before readKey, which may call back before it returns; _settle would otherwise find no
    // callback.
    _pendingOpen = std::move(done);
    _keyFile->readKey([this](DataKeyProvider::Outcome outcome) {
        switch (outcome.status) {
        case Status::Ok:
            _finishOpen(std::move(outcome.key), Protection::UserKeyFile);
            break;
        case Status::NotFound:
            _askOsKeys();
            break;
        default:
            _settle(outcome.error);
            break;
        }
    });
}

void FileEncryptedStore::_askOsKeys() {
    const auto fallBackToKeyFile = [this](const Error& why) {
        if (_secretsFileExists())
            _settle(Error{"data_key_unavailable",
                          "The key of the existing secrets file cannot be reached: " + why.message});
        else
            _createKey(*_keyFile);
    };
    if (!_osKeys) {
        fallBackToKeyFile(Error{"keyring_unavailable", "No key store on this platform."});
        return;
    }
    _osKeys->readKey([this, fallBackToKeyFile](DataKeyProvider::Outcome outcome) {
        switch (outcome.status) {
        case Status::Ok:
            _finishOpen(std::move(outcome.key), _osKeys->protection());
            break;
        case Status::NotFound:
            if (_secretsFileExists())
                _settle(Error{"data_key_lost", "The secrets file exists but its key is gone from the keyring."});
            else
                _createKey(*_osKeys);
            break;
        case Status::Unavailable:
            fallBackToKeyFile(outcome.error);
            break;
        case Status::Failed:
            _settle(outcome.error);
            break;
        }
    });
}

// The key is used only after the provider has kept it, so no secrets file is sealed with a key
// that would be lost at exit.
void FileEncryptedStore::_createKey(DataKeyProvider& provider) {
    QByteArray key(kDataKeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kDataKeyBytes) != 1) {
        _settle(Error{"key_generation_failed", "No random data key could be made."});
        return;
    }
    provider.storeKey(key, [this, &provider, key](DataKeyProvider::Outcome outcome) mutable {
        if (outcome.status == Status::Ok) {
            _finishOpen(std::move(key), provider.protection());
            return;
        }
        cleanse(key);
        // A key store can answer the read and still be unavailable for the write; the key file
        // then gets a fresh key of its own. The comparison with _keyFile ends the fallback after
        // one step, and the secrets file is looked for again because it may have appeared during
        // the wait.
        if (outcome.status == Status::Unavailable && &provider != _keyFile.get() && !_secretsFileExists())
            _createKey(*_keyFile);
        else
            _settle(outcome.error);
    });
}

// Without a secrets file the store opens empty and the first write creates the file. With one,
// each failure settles before the members at the end are set, so the store stays closed and open
// can be tried again.
void FileEncryptedStore::_finishOpen(QByteArray key, Protection protection) {
    QHash<QString, QString> values;
    if (_secretsFileExists()) {
        QFile file(_path);
        if (QFileInfo(_path).size() > kMaxSecretsFileBytes) {
            cleanse(key);
            _settle(Error{"secrets_foreign", "The secrets file is too large to be ours."});
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            cleanse(key);
            _settle(Error{"secrets_unreadable", file.errorString()});
            return;
        }
        auto plain = SecretsEnvelope::open(key, file.read(kMaxSecretsFileBytes));
        if (!plain) {
            cleanse(key);
            _settle(plain.error());
            return;
        }
        QByteArray& text = plain.value();
        auto parsed = JsonParser::parse(std::string_view(text.constData(), size_t(text.size())));
        cleanse(text);
        bool wellFormed = parsed && parsed->is_object();
        if (wellFormed) {
            Json& object = parsed.value();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // One value that is not text rejects the whole file: {"a":"x","b":1} fails, and
                // the entry already put in values is dropped with it.
                if (!it->is_string()) {
                    wellFormed = false;
                    break;
                }
                values.insert(QString::fromStdString(it.key()),
                              QString::fromStdString(it->get_ref<const std::string&>()));
            }
            for (auto& entry : object)
                if (entry.is_string())
                    cleanse(entry.get_ref<std::string&>());
        }
        if (!wellFormed) {
            cleanse(key);
            _settle(Error{"secrets_corrupt", "The secrets file does not hold named text values."});
            return;
        }
    }
    _key = std::move(key);
    _values = std::move(values);
    _protection = protection;
    _open = true;
    _settle(Result<void>::success());
}

// The member is cleared before posting, so done may call open again; a moved-from std::function
// has no specified content, hence the explicit nullptr. Posting keeps done out of the provider's
// callback, even one that ran at once.
void FileEncryptedStore::_settle(Result<void> result) {
    auto done = std::move(_pendingOpen);
    _pendingOpen = nullptr;
    QMetaObject::invokeMethod(
        &_context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

Result<std::optional<QString>> FileEncryptedStore::read(const QString& key) const {
    if (!_open)
        return notOpen().error();
    // A missing name is a success holding nullopt, distinct from the failure above.
    const auto it = _values.find(key);
    return it == _values.end() ? std::optional<QString>{} : std::optional<QString>{*it};
}

Result<void> FileEncryptedStore::write(const QString& key, const QString& value) {
    if (!_open)
        return notOpen();
    // The change is made on a copy, which becomes _values only once it is on disk, so a failed
    // write leaves the old values in place.
    QHash<QString, QString> next = _values;
    next.insert(key, value);
    auto result = _persist(next);
    if (result)
        _values = std::move(next);
    return result;
}

Result<void> FileEncryptedStore::remove(const QString& key) {
    if (!_open)
        return notOpen();
    // Nothing to remove: success, and the file is not rewritten.
    if (!_values.contains(key))
        return Result<void>::success();
    QHash<QString, QString> next = _values;
    next.remove(key);
    auto result = _persist(next);
    if (result)
        _values = std::move(next);
    return result;
}

Result<void> FileEncryptedStore::_persist(const QHash<QString, QString>& values) {
    // Starts as an object, not null, so an empty map is written as {} and passes the is_object
    // check at the next open.
    Json object = Json::object();
    for (auto it = values.begin(); it != values.end(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    for (auto& entry : object)
        cleanse(entry.get_ref<std::string&>());
    // fromRawData borrows the bytes of text, so text is wiped only after sealing.
    auto sealed = SecretsEnvelope::seal(_key, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    cleanse(text);
    if (!sealed)
        return sealed.error();

    const auto failed = [](const QString& why) { return Result<void>::failure("store_write_failed", why); };
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Permissions are narrowed before the first byte goes in. A short write counts as a failure,
    // and returning without commit discards the temporary file, leaving the old one whole.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(*sealed) != sealed->size())
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return Result<void>::success();
}

} // namespace lumadrop
