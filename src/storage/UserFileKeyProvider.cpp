/*
 * Reads and creates the data key as 32 raw bytes in one file. Both public methods do their work at
 * once and call done before they return. _read checks the file's kind, owner and mode before
 * opening it, and _store creates a file that passes those checks.
 */
#include "storage/UserFileKeyProvider.h"

#include "storage/StorageConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/crypto.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumadrop {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kGroupOrOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

} // namespace

UserFileKeyProvider::UserFileKeyProvider(QString keyFilePath) : _path(std::move(keyFilePath)) {}

void UserFileKeyProvider::readKey(Callback done) { done(_read()); }

void UserFileKeyProvider::storeKey(const QByteArray& key, Callback done) { done(_store(key)); }

DataKeyProvider::Outcome UserFileKeyProvider::_read() const {
    const QFileInfo info(_path);
    // exists() follows links, so it is false for a link whose target is gone. Testing the link too
    // makes that case a failure instead of "no key yet".
    if (!info.exists() && !info.isSymLink())
        return Outcome::notFound();
    if (info.isSymLink() || !info.isFile())
        return Outcome::failed("key_file_invalid", "The key file is not a regular file.");
#ifdef Q_OS_UNIX
    // The mode alone is not enough: a 0600 file of another user is still under that user's
    // control.
    if (info.ownerId() != ::geteuid())
        return Outcome::failed("key_file_insecure", "The key file belongs to another user.");
#endif
    // One bit for group or others is enough to refuse: 0640 fails, while 0600 and 0400 pass.
    if (info.permissions() & kGroupOrOthers)
        return Outcome::failed("key_file_insecure", "The key file can be read or changed by other users.");
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failed("key_file_unreadable", file.errorString());
    // The cap is far above the 32 bytes of a key, so a longer file shows up as a wrong size
    // instead of being cut to something that looks valid.
    QByteArray key = file.read(kMaxKeyFileBytes);
    if (key.size() != kDataKeyBytes) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return Outcome::failed("key_file_invalid", "The key file does not hold a key.");
    }
    return Outcome::ok(std::move(key));
}

DataKeyProvider::Outcome UserFileKeyProvider::_store(const QByteArray& key) const {
    // Written in full under a temporary name (created 0600) and then renamed, which never replaces
    // an existing file: a reader sees no key file or a whole one, and a key is never overwritten.
    QTemporaryFile file(_path + QLatin1String(".XXXXXX"));
    if (!file.open())
        return Outcome::failed("key_file_write_failed", file.errorString());
    if (!file.setPermissions(kOwnerOnly) || file.write(key) != key.size() || !file.flush())
        return Outcome::failed("key_file_write_failed", file.errorString());
#ifdef Q_OS_UNIX
    // flush() only hands the data to the system. Syncing before the rename keeps a crash from
    // leaving the final name on an empty or partial file.
    if (::fsync(file.handle()) != 0)
        return Outcome::failed("key_file_write_failed", "The key file could not be flushed to disk.");
#endif
    if (QFileInfo::exists(_path) || !file.rename(_path))
        return Outcome::failed("key_file_write_failed", "A key file already exists or could not be created.");
    // After the rename the object refers to the key file itself, and auto-removal would delete it.
    // The earlier returns leave removal on, so a failed attempt cleans up its temporary file.
    file.setAutoRemove(false);
    return Outcome::ok();
}

} // namespace lumadrop
