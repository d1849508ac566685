#pragma once

#include "core/Result.h"

#include <QByteArray>

namespace lumadrop {

// The encrypted store's file format: magic and version (also bound in as associated data), a
// fresh 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte tag.
class SecretsEnvelope {
public:
    static QByteArray header();
    // A new random nonce on every call.
    static Result<QByteArray> seal(const QByteArray& key, const QByteArray& plaintext);
    // Errors: "secrets_foreign" (not this format or version), "secrets_corrupt" (truncated, altered
    // or sealed with another key: authentication cannot tell these apart).
    static Result<QByteArray> open(const QByteArray& key, const QByteArray& envelope);
};

} // namespace lumadrop
