#pragma once

#include "core/Json.h"
#include "core/Result.h"
#include "protocol/LocalTransferAuthResult.h"

#include <QString>

#include <string>

namespace lumadrop {

class Clock;
class LocalTransferReplayGuard;

// The sender's proof in a transfer request: an RSA signature over a canonical text that binds the
// request body to both fingerprints, a time stamp and a single-use nonce.
class LocalTransferAuth {
public:
    static constexpr int kVersion = 1;
    static constexpr char kDomain[] = "Lumadrop/local-transfer-auth/v1";
    static constexpr int kNonceBytes = 32;
    static constexpr qint64 kMaxClockSkewMs = 120'000;
    static constexpr qsizetype kMinNonceLength = 32;
    static constexpr qsizetype kMaxNonceLength = 128;
    static constexpr qsizetype kMaxCertificatePemLength = 16'384;
    static constexpr qsizetype kMaxSignatureLength = 1'024;
    // Sender keys outside these bounds are refused before any signature work: smaller ones are weak,
    // larger ones make verification a cheap way to burn the receiver's CPU.
    static constexpr int kMinSenderKeyBits = 2048;
    static constexpr int kMaxSenderKeyBits = 4096;
    static constexpr unsigned long kSenderPublicExponent = 65537;

    // The "auth" object for request (the body as it will be sent, without "auth"), signed with the
    // sender's own key. Errors: "invalid_identity" when the PEMs are unusable, or a canonical-form error.
    static Result<Json> createProof(const QString& receiverFingerprint, const Json& request,
                                    const QString& certificatePem, const QString& privateKeyPem, const Clock& clock);

    // Checks auth (the received "auth" member, or nullptr when it is absent or not an object) against
    // the received body without "auth". Records the nonce in guard, charged to the verified key and
    // senderAddress (where the request came from), only when everything else holds.
    static LocalTransferAuthResult verifyProof(const Json* auth, const QString& ownFingerprint,
                                               LocalTransferReplayGuard& guard, const QString& senderAddress,
                                               const Json& request, const Clock& clock);

    // Same errors as CertificateFingerprint::fromPem.
    static Result<QString> certificateFingerprint(const QString& pem);

    // The exact bytes that are signed.
    static Result<std::string> signaturePayload(const QString& receiverFingerprint, const QString& senderFingerprint,
                                                const Json& issuedAtMs, const std::string& nonce, const Json& request);

    // Equal texts, in time that depends only on their lengths.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

private:
    static LocalTransferAuthResult _verify(const Json* auth, const QString& ownFingerprint,
                                           LocalTransferReplayGuard& guard, const QString& senderAddress,
                                           const Json& request, const Clock& clock);
};

} // namespace lumadrop
