/*
 * Keeps the data key on disk as a blob that Windows DPAPI seals for the current user. protect and
 * unprotect wrap the system calls and copy their results into vectors; readKey and storeKey add
 * the file handling and report through done before they return. Buffers that held the plain key
 * are wiped here, except the copy passed to done.
 */
#include "storage/windows/DpapiKeyProvider.h"

#include "storage/StorageConstants.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <windows.h>

#include <dpapi.h>

#include <optional>
#include <vector>

namespace lumadrop {

namespace {

// Binds blobs to this use, so a DPAPI blob made by another program for the same user is refused.
constexpr wchar_t kDescription[] = L"Lumadrop data key";
// Has to be the same for sealing and unsealing: changing a byte makes existing blobs unreadable.
// It is a plain array without a terminator, so sizeof counts just its 15 characters.
constexpr BYTE kEntropy[] = {'L', 'u', 'm', 'a', 'd', 'r', 'o', 'p', '-', 'k', 'e', 'y', '-', 'v', '1'};

// Borrows the memory without copying it, so data must outlive the blob. The cast is needed because
// DATA_BLOB has no const form; the calls here use such blobs as input only.
DATA_BLOB blobOf(const BYTE* data, size_t size) {
    DATA_BLOB blob;
    blob.cbData = DWORD(size);
    blob.pbData = const_cast<BYTE*>(data);
    return blob;
}

std::optional<std::vector<BYTE>> protect(const BYTE* data, size_t size) {
    DATA_BLOB in = blobOf(data, size);
    DATA_BLOB entropy = blobOf(kEntropy, sizeof kEntropy);
    DATA_BLOB out{};
    // With UI forbidden, a call that would need a prompt fails instead of showing one.
    if (!CryptProtectData(&in, kDescription, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
    // Windows allocates the output, and the caller has to free it with LocalFree. It holds sealed
    // bytes, so it is not wiped first as in unprotect.
    LocalFree(out.pbData);
    return sealed;
}

std::optional<std::vector<BYTE>> unprotect(const BYTE* data, size_t size) {
    DATA_BLOB in = blobOf(data, size);
    DATA_BLOB entropy = blobOf(kEntropy, sizeof kEntropy);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::vector<BYTE> plain(out.pbData, out.pbData + out.cbData);
    // Wiped before it is freed, since LocalFree would leave the plain key in released memory.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

} // namespace

DpapiKeyProvider::DpapiKeyProvider(QString blobFilePath) : _path(std::move(blobFilePath)) {}

void DpapiKeyProvider::readKey(Callback done) {
    QFile file(_path);
    if (!file.exists()) {
        done(Outcome::notFound());
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        done(Outcome::failed("dpapi_unreadable", file.errorString()));
        return;
    }
    // A file above the cap is read only in part, and the cut blob then fails to unseal.
    const QByteArray sealed = file.read(kMaxKeyFileBytes);
    auto plain = unprotect(reinterpret_cast<const BYTE*>(sealed.constData()), size_t(sealed.size()));
    // A blob can unseal correctly and still hold something other than 32 bytes; that counts as a
    // failure too, and the content is wiped.
    if (!plain || plain->size() != size_t(kDataKeyBytes)) {
        if (plain)
            SecureZeroMemory(plain->data(), plain->size());
        done(Outcome::failed("dpapi_unseal_failed", "The data key could not be unsealed for this user."));
        return;
    }
    QByteArray key(reinterpret_cast<const char*>(plain->data()), qsizetype(plain->size()));
    SecureZeroMemory(plain->data(), plain->size());
    done(Outcome::ok(std::move(key)));
}

void DpapiKeyProvider::storeKey(const QByteArray& key, Callback done) {
    // Replacing a key would make everything sealed with the old one unreadable, so an existing
    // file is left alone, even one that cannot be unsealed.
    if (QFileInfo::exists(_path)) {
        done(Outcome::failed("dpapi_key_exists", "A sealed data key already exists."));
        return;
    }
    auto sealed = protect(reinterpret_cast<const BYTE*>(key.constData()), size_t(key.size()));
    if (!sealed) {
        done(Outcome::failed("dpapi_seal_failed", "The data key could not be sealed for this user."));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no partial blob under the final name.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(sealed->data()), qint64(sealed->size())) != qint64(sealed->size()) ||
        !file.commit()) {
        done(Outcome::failed("dpapi_write_failed", file.errorString()));
        return;
    }
    done(Outcome::ok());
}

} // namespace lumadrop
