/*
 * Encrypts and authenticates a byte array with AES-256-GCM through OpenSSL. seal writes header,
 * nonce, ciphertext and tag in that order, and open cuts the envelope at the same offsets. Both
 * feed the header in as associated data, so a change to the layout or to the order of cipher calls
 * has to be made in both.
 */
#include "storage/SecretsEnvelope.h"

#include "storage/StorageConstants.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace lumadrop {

namespace {

constexpr char kMagic[] = "LDSE";
constexpr char kFormatVersion = 1;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }
unsigned char* bytes(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }

} // namespace

// Five bytes: the four letters, then the version as a raw byte of value 1, not the digit "1".
QByteArray SecretsEnvelope::header() { return QByteArray(QByteArray(kMagic) + kFormatVersion); }

Result<QByteArray> SecretsEnvelope::seal(const QByteArray& key, const QByteArray& plaintext) {
    const auto fail = [] { return Result<QByteArray>::failure("secrets_encrypt_failed", "Encryption failed."); };
    // OpenSSL takes the key as a bare pointer and reads 32 bytes from it, so a shorter array would
    // be read past its end.
    if (key.size() != kDataKeyBytes)
        return fail();
    const QByteArray head = header();
    QByteArray nonce(kGcmNonceBytes, Qt::Uninitialized);
    // Without fresh random bytes nothing is sealed: GCM loses its protection when a nonce repeats
    // under one key.
    if (RAND_bytes(bytes(nonce), kGcmNonceBytes) != 1)
        return fail();

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plaintext.size(), Qt::Uninitialized);
    QByteArray tag(kGcmTagBytes, Qt::Uninitialized);
    int len = 0;
    int tail = 0;
    // The order matters: cipher, nonce length, then key and nonce, then the header with a null
    // output, which marks it as associated data. The second update overwrites len, so the final
    // call gets the ciphertext's end. The tag exists only after that call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(head), int(head.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(plaintext), int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, tag.data()) != 1)
        return fail();
    // 100 bytes of plaintext give 5 + 12 + 100 + 16 = 133.
    return QByteArray(head + nonce + cipher + tag);
}

Result<QByteArray> SecretsEnvelope::open(const QByteArray& key, const QByteArray& envelope) {
    const QByteArray head = header();
    // Checked before the key and the length, so a file with another version byte is reported as
    // foreign, not as damaged.
    if (!envelope.startsWith(head))
        return Result<QByteArray>::failure("secrets_foreign", "The secrets file is not in a known format.");
    const auto corrupt = [] {
        return Result<QByteArray>::failure("secrets_corrupt",
                                           "The secrets file is damaged or was sealed with another key.");
    };
    // The shortest envelope is 5 + 12 + 16 = 33 bytes. Anything less would make the ciphertext
    // length below negative.
    if (key.size() != kDataKeyBytes || envelope.size() < head.size() + kGcmNonceBytes + kGcmTagBytes)
        return corrupt();
    const QByteArray nonce = envelope.mid(head.size(), kGcmNonceBytes);
    const qsizetype cipherStart = head.size() + kGcmNonceBytes;
    const QByteArray cipher = envelope.mid(cipherStart, envelope.size() - cipherStart - kGcmTagBytes);
    QByteArray tag = envelope.right(kGcmTagBytes);

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int len = 0;
    int tail = 0;
    // Mirrors seal, except that the expected tag is handed over before the final call, which
    // compares it. Until that call succeeds the bytes in plain are unverified.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(head), int(head.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher), int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &tail) != 1) {
        // The buffer may already hold decrypted bytes that failed authentication, so it is wiped
        // and none of them reach the caller.
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return corrupt();
    }
    return plain;
}

} // namespace lumadrop
