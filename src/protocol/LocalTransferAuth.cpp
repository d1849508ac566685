/*
 * Builds and checks the signed proof that accompanies a transfer request. Both sides pass the same
 * fields through signaturePayload, so signer and verifier work on identical bytes. createProof
 * draws a nonce, fingerprints the certificate, signs the payload and returns the fields as JSON.
 * verifyProof wraps _verify, which moves from cheap shape, length and time checks to certificate
 * parsing and then to the signature. The replay guard is the state shared between calls, and it is
 * consulted last.
 */
#include "protocol/LocalTransferAuth.h"

#include "core/Base64Url.h"
#include "core/CanonicalJson.h"
#include "core/CertificateFingerprint.h"
#include "core/Clock.h"
#include "core/OpenSslPtr.h"
#include "protocol/LocalTransferReplayGuard.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <limits>
#include <optional>

namespace lumadrop {

namespace {

constexpr char kUnsupportedVersion[] = "unsupported_auth_version";
constexpr char kMalformed[] = "malformed_auth_proof";
constexpr char kExpired[] = "expired_auth_proof";
constexpr char kFingerprintMismatch[] = "fingerprint_mismatch";
constexpr char kInvalidCertificate[] = "invalid_sender_certificate";
constexpr char kInvalidSignature[] = "invalid_signature";
constexpr char kInvalidProof[] = "invalid_auth_proof";
constexpr char kReplayed[] = "replayed_auth_proof";

// Empties OpenSSL's per-thread error queue first, so that entries left by a failed call here are
// not taken for the cause of a later failure on the same thread.
LocalTransferAuthResult refuse(const char* code) {
    ERR_clear_error();
    return LocalTransferAuthResult::failure(QString::fromLatin1(code));
}

// Lengths count UTF-16 code units, as the limits were set for.
qsizetype textLength(const Json& value) {
    // get_ref throws when the value is not a string, so callers check the type first. A character
    // outside the basic plane, four bytes in UTF-8, counts as two units here.
    const std::string& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size())).size();
}

// Compares within the stored number type, so both 1 and 1.0 are accepted, while true and "1" fall
// to the default and are refused.
bool isOne(const Json& version) {
    switch (version.type()) {
    case Json::value_t::number_integer:
        return version.get<Json::number_integer_t>() == 1;
    case Json::value_t::number_unsigned:
        return version.get<Json::number_unsigned_t>() == 1;
    case Json::value_t::number_float:
        return version.get<Json::number_float_t>() == 1.0;
    default:
        return false;
    }
}

// The time stamp when it is within the allowed skew of now.
std::optional<qint64> freshIssuedAt(const Json& issuedAtMs, qint64 nowMs) {
    qint64 issued = 0;
    if (issuedAtMs.is_number_unsigned()) {
        const auto value = issuedAtMs.get<Json::number_unsigned_t>();
        // A larger value would turn negative in the cast below, so it is refused before the
        // conversion.
        if (value > Json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        issued = qint64(value);
    } else {
        issued = issuedAtMs.get<Json::number_integer_t>();
    }
    // Compared this way round nothing can overflow: now is far from both ends of the range.
    if (issued < nowMs - LocalTransferAuth::kMaxClockSkewMs || issued > nowMs + LocalTransferAuth::kMaxClockSkewMs)
        return std::nullopt;
    // Both ends are inclusive: with now at 1,000,000 and a skew of 120,000, stamps from 880,000 to
    // 1,120,000 pass and 879,999 does not.
    return issued;
}

// OPENSSL_free is a macro and cannot be a template argument, so this function stands in as the
// deleter for OpenSslPtr.
void freeOpenSslBuffer(unsigned char* buffer) { OPENSSL_free(buffer); }

// Returns a pointer into the object itself, valid only while that object lives and is not
// modified; nullptr means the member is absent.
const Json* member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool hasAcceptableRsaKey(EVP_PKEY* key) {
    // Plain rsaEncryption only; RSA-PSS keys and every other type are refused.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return false;
    const int bits = EVP_PKEY_get_bits(key);
    if (bits < LocalTransferAuth::kMinSenderKeyBits || bits > LocalTransferAuth::kMaxSenderKeyBits)
        return false;
    // Starting from a null pointer makes OpenSSL allocate the number, which the caller must then
    // free; owned takes it over once the call has succeeded.
    BIGNUM* exponent = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &exponent) != 1)
        return false;
    const BignumPtr owned(exponent);
    return BN_is_word(exponent, LocalTransferAuth::kSenderPublicExponent) == 1;
}

} // namespace

Result<QString> LocalTransferAuth::certificateFingerprint(const QString& pem) {
    return CertificateFingerprint::fromPem(pem);
}

bool LocalTransferAuth::constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    const size_t lengthA = size_t(a.size());
    const size_t lengthB = size_t(b.size());
    const size_t longest = std::max(lengthA, lengthB);
    // The length difference seeds the result because missing bytes are read as 0 below. Without it
    // "a" and "a" followed by a zero byte would compare equal; with it the seed is 1 ^ 2 = 3.
    size_t difference = lengthA ^ lengthB;
    for (size_t i = 0; i < longest; ++i) {
        const unsigned char x = i < lengthA ? static_cast<unsigned char>(a[qsizetype(i)]) : 0;
        const unsigned char y = i < lengthB ? static_cast<unsigned char>(b[qsizetype(i)]) : 0;
        // Differences are accumulated and the loop never stops early, so the running time does not
        // show where the first mismatch is.
        difference |= size_t(x ^ y);
    }
    return difference == 0;
}

// Signing and verifying both depend on this exact set of names and values. Adding, dropping or
// renaming a field changes the signed bytes, so proofs from a peer that still builds the earlier
// form would no longer verify.
Result<std::string> LocalTransferAuth::signaturePayload(const QString& receiverFingerprint,
                                                        const QString& senderFingerprint, const Json& issuedAtMs,
                                                        const std::string& nonce, const Json& request) {
    Json payload = Json::object();
    payload["domain"] = kDomain;
    payload["version"] = kVersion;
    payload["receiverFingerprint"] = receiverFingerprint.toStdString();
    payload["senderFingerprint"] = senderFingerprint.toStdString();
    payload["issuedAtMs"] = issuedAtMs;
    payload["nonce"] = nonce;
    payload["request"] = request;
    return CanonicalJson::encode(payload);
}

Result<Json> LocalTransferAuth::createProof(const QString& receiverFingerprint, const Json& request,
                                            const QString& certificatePem, const QString& privateKeyPem,
                                            const Clock& clock) {
    const auto unusable = [](const QString& why) {
        ERR_clear_error();
        return Result<Json>::failure("invalid_identity", why);
    };
    const qint64 issuedAtMs = clock.utcNowMs();

    unsigned char nonceBytes[kNonceBytes];
    if (RAND_bytes(nonceBytes, kNonceBytes) != 1)
        return unusable(QStringLiteral("No secure random bytes are available."));
    // 32 random bytes become 43 characters without padding, which lies within the 32 to 128 that
    // _verify accepts. A change to kNonceBytes has to keep the encoded length in that range.
    const std::string nonce =
        Base64Url::encode(QByteArrayView(nonceBytes, kNonceBytes), Base64Url::Padding::Strip).toStdString();

    const Result<QString> senderFingerprint = certificateFingerprint(certificatePem);
    if (!senderFingerprint)
        return senderFingerprint.error();

    const Result<std::string> payload =
        signaturePayload(receiverFingerprint, *senderFingerprint, Json(issuedAtMs), nonce, request);
    if (!payload)
        return payload.error();

    const QByteArray keyBytes = privateKeyPem.toUtf8();
    const BioPtr keyIn = bioOver(keyBytes);
    const EvpPkeyPtr key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return unusable(QStringLiteral("The private key is not an RSA key in PEM form."));

    const EvpMdCtxPtr context(EVP_MD_CTX_new());
    // Set by EVP_DigestSignInit and owned by the digest context, so it must not be freed
    // separately.
    EVP_PKEY_CTX* keyContext = nullptr;
    size_t signatureLength = 0;
    // The first EVP_DigestSign call has no output buffer and only reports how much room the
    // signature may need; the padding has to be chosen before it.
    if (!context || EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0 ||
        EVP_DigestSign(context.get(), nullptr, &signatureLength,
                       reinterpret_cast<const unsigned char*>(payload->data()), payload->size()) != 1) {
        return unusable(QStringLiteral("The payload could not be signed."));
    }
    QByteArray signature(qsizetype(signatureLength), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &signatureLength,
                       reinterpret_cast<const unsigned char*>(payload->data()), payload->size()) != 1) {
        return unusable(QStringLiteral("The payload could not be signed."));
    }
    // The second call stores the number of bytes really written, which may be below the size
    // reported earlier, so the uninitialized tail is cut off.
    signature.truncate(qsizetype(signatureLength));

    Json proof = Json::object();
    proof["version"] = kVersion;
    proof["issuedAtMs"] = issuedAtMs;
    proof["nonce"] = nonce;
    proof["senderCertificatePem"] = certificatePem.toStdString();
    proof["senderFingerprint"] = senderFingerprint->toStdString();
    // The signature keeps its Base64 padding, unlike the nonce. The nonce text is itself part of
    // the signed payload, so it must travel exactly as it was signed.
    proof["signature"] = Base64Url::encode(signature, Base64Url::Padding::Keep).toStdString();
    return proof;
}

LocalTransferAuthResult LocalTransferAuth::verifyProof(const Json* auth, const QString& ownFingerprint,
                                                       LocalTransferReplayGuard& guard, const QString& senderAddress,
                                                       const Json& request, const Clock& clock) {
    // Whatever goes wrong while decoding a hostile proof ends as a refusal, never as an exception.
    try {
        return _verify(auth, ownFingerprint, guard, senderAddress, request, clock);
    } catch (...) {
        return refuse(kInvalidProof);
    }
}

LocalTransferAuthResult LocalTransferAuth::_verify(const Json* auth, const QString& ownFingerprint,
                                                   LocalTransferReplayGuard& guard, const QString& senderAddress,
                                                   const Json& request, const Clock& clock) {
    // An absent proof gets the same code as an unknown version, and the version is settled before
    // any other field is looked at.
    if (auth == nullptr || !auth->is_object())
        return refuse(kUnsupportedVersion);
    const Json* version = member(*auth, "version");
    if (version == nullptr || !isOne(*version))
        return refuse(kUnsupportedVersion);

    const Json* issuedAtMs = member(*auth, "issuedAtMs");
    const Json* nonce = member(*auth, "nonce");
    const Json* certificatePem = member(*auth, "senderCertificatePem");
    const Json* senderFingerprint = member(*auth, "senderFingerprint");
    const Json* signature = member(*auth, "signature");
    if (issuedAtMs == nullptr || !(issuedAtMs->is_number_integer() || issuedAtMs->is_number_unsigned()))
        return refuse(kMalformed);
    // Past this loop the four pointers are known to be non-null strings, which the length checks
    // and conversions below rely on.
    for (const Json* text : {nonce, certificatePem, senderFingerprint, signature}) {
        if (text == nullptr || !text->is_string())
            return refuse(kMalformed);
    }

    const qsizetype nonceLength = textLength(*nonce);
    const qsizetype certificateLength = textLength(*certificatePem);
    if (nonceLength < kMinNonceLength || nonceLength > kMaxNonceLength || certificateLength == 0 ||
        certificateLength > kMaxCertificatePemLength || textLength(*signature) > kMaxSignatureLength) {
        return refuse(kMalformed);
    }

    // Runs before any certificate work, so a stale proof costs no parsing or public-key operation.
    const std::optional<qint64> issued = freshIssuedAt(*issuedAtMs, clock.utcNowMs());
    if (!issued)
        return refuse(kExpired);

    const QString pem = QString::fromStdString(certificatePem->get<std::string>());
    const Result<QByteArray> der = CertificateFingerprint::derFromPem(pem);
    if (!der)
        return refuse(kInvalidProof);
    // The fingerprint is computed from the certificate, and the claimed one is only compared with
    // it. From here on the computed value goes into the payload, the guard and the result.
    const QString computedFingerprint = CertificateFingerprint::fromDer(*der);
    if (!constantTimeEquals(computedFingerprint.toUtf8(),
                            QByteArray::fromStdString(senderFingerprint->get<std::string>()))) {
        return refuse(kFingerprintMismatch);
    }

    // Parse exactly the bytes that were fingerprinted, and nothing after them.
    const auto* derStart = reinterpret_cast<const unsigned char*>(der->constData());
    // d2i_X509 advances the pointer it is given, so derStart keeps the beginning for the length
    // check that follows.
    const unsigned char* cursor = derStart;
    const X509Ptr certificate(d2i_X509(nullptr, &cursor, long(der->size())));
    if (!certificate || cursor != derStart + der->size())
        return refuse(kInvalidProof);
    // This pointer belongs to the certificate and is not freed here. The buffer that
    // i2d_X509_PUBKEY allocates for spki is separate and goes to ownedSpki.
    X509_PUBKEY* publicKeyInfo = X509_get_X509_PUBKEY(certificate.get());
    unsigned char* spki = nullptr;
    const int spkiLength = publicKeyInfo ? i2d_X509_PUBKEY(publicKeyInfo, &spki) : 0;
    const OpenSslPtr<unsigned char, freeOpenSslBuffer> ownedSpki(spki);
    if (spkiLength <= 0)
        return refuse(kInvalidCertificate);

    // d2i_PUBKEY moves its cursor, so it gets a copy; spki must keep pointing at the start of the
    // allocation that will be freed.
    const unsigned char* spkiCursor = spki;
    const EvpPkeyPtr publicKey(d2i_PUBKEY(nullptr, &spkiCursor, spkiLength));
    if (!publicKey || !hasAcceptableRsaKey(publicKey.get()))
        return refuse(kInvalidProof);

    const Result<QByteArray> signatureBytes =
        Base64Url::decode(QByteArray::fromStdString(signature->get<std::string>()));
    if (!signatureBytes)
        return refuse(kInvalidProof);

    // The receiver puts in its own fingerprint instead of reading one from the proof, so a proof
    // signed for a different receiver yields other bytes and fails as invalid_signature. The time
    // stamp goes in as the received JSON value.
    const Result<std::string> payload =
        signaturePayload(ownFingerprint, computedFingerprint, *issuedAtMs, nonce->get<std::string>(), request);
    if (!payload)
        return refuse(kInvalidProof);

    const EvpMdCtxPtr context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, publicKey.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0) {
        return refuse(kInvalidProof);
    }
    const int verified = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char*>(signatureBytes->constData()),
        size_t(signatureBytes->size()), reinterpret_cast<const unsigned char*>(payload->data()), payload->size());
    // Only 1 means a valid signature. Zero is a mismatch and a negative value an error, so testing
    // for non-zero would accept errors.
    if (verified != 1)
        return refuse(kInvalidSignature);

    // An exact copy of a proof still inside the time window passes everything above; this step is
    // what turns it down. Moving it before the signature check would let unverified proofs use up
    // nonces.
    if (!guard.consume(QString::fromStdString(nonce->get<std::string>()), *issued,
                       LocalTransferReplayGuard::Sender{computedFingerprint, senderAddress}))
        return refuse(kReplayed);
    return LocalTransferAuthResult::success(computedFingerprint);
}

} // namespace lumadrop
