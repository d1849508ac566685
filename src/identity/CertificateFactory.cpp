/*
 * Generates an RSA key, puts it with the subject name into a signed request, builds a certificate
 * from that request signed with the same key, and writes both out as PEM. Owning pointers hold the
 * OpenSSL objects, so an early return frees what was made so far. OpenSSL keeps its errors in a
 * queue per thread: generate() empties it first and failed() empties it again, so a reported
 * reason comes from this run and nothing is left for later callers.
 */
#include "identity/CertificateFactory.h"

#include "core/OpenSslPtr.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <ctime>

namespace lumadrop {

namespace {

constexpr qint64 kSecondsPerDay = 86'400;

// Reports the oldest queued error, which is usually the root cause, and drops the rest. The step
// completes the sentence "Could not ...", so it has to start with a verb. With an empty queue the
// reason stays empty.
Result<CertificateFactory::Identity> failed(const char* step) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char reason[256] = {};
    if (code != 0)
        ERR_error_string_n(code, reason, sizeof reason);
    return Result<CertificateFactory::Identity>::failure(
        "identity_generation_failed",
        QStringLiteral("Could not %1: %2").arg(QLatin1String(step), QLatin1String(reason)));
}

// PrintableString where the value allows it, UTF8String otherwise.
bool isPrintableString(const char* value) {
    for (const char* p = value; *p != '\0'; ++p) {
        // The loop ends before the terminator, which matters because strchr would find a '\0' in
        // the set too. "Lumadrop Device" passes; an underscore, an ampersand or a byte of a UTF-8
        // sequence does not.
        const char c = *p;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        std::strchr(" '()+,-./:=?", c) != nullptr;
        if (!ok)
            return false;
    }
    return true;
}

bool addNameEntry(X509_NAME* name, int nid, const char* value) {
    const int type = isPrintableString(value) ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
    // set = -1 appends a new relative distinguished name for each entry.
    return X509_NAME_add_entry_by_NID(name, nid, type, reinterpret_cast<const unsigned char*>(value),
                                      int(std::strlen(value)), -1, 0) == 1;
}

EvpPkeyPtr generateKey(int bits, unsigned long exponent) {
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    BignumPtr e(BN_new());
    if (!ctx || !e || EVP_PKEY_keygen_init(ctx.get()) != 1 || BN_set_word(e.get(), exponent) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) <= 0) {
        return {};
    }
    // Must start as null: keygen then allocates the key, and the returned pointer takes ownership
    // of it.
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return {};
    return EvpPkeyPtr(key);
}

} // namespace

Result<CertificateFactory::Identity> CertificateFactory::generate(const Options& options) {
    ERR_clear_error();
    const EvpPkeyPtr key = generateKey(options.keyBits, options.publicExponent);
    if (!key)
        return failed("generate the RSA key");

    // The request carries subject and public key; the certificate takes both from it.
    X509ReqPtr request(X509_REQ_new());
    X509NamePtr subject(X509_NAME_new());
    // Setting the subject copies the name, so the local one is still freed here. Signing returns
    // the signature's length rather than 1, hence the different test.
    if (!request || !subject || !addNameEntry(subject.get(), NID_commonName, kCommonName) ||
        !addNameEntry(subject.get(), NID_organizationName, kOrganization) ||
        X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) != 1 ||
        X509_REQ_set_subject_name(request.get(), subject.get()) != 1 ||
        X509_REQ_set_pubkey(request.get(), key.get()) != 1 ||
        X509_REQ_sign(request.get(), key.get(), EVP_sha256()) <= 0) {
        return failed("build the certificate request");
    }

    // Rounds down to whole seconds, also before the epoch: -1500 ms divides to -1 with remainder
    // -500, and the correction gives -2.
    const time_t notBefore = time_t(options.notBeforeMs / 1000 - (options.notBeforeMs % 1000 < 0 ? 1 : 0));
    const time_t notAfter = notBefore + time_t(options.validityDays * kSecondsPerDay);
    X509Ptr certificate(X509_new());
    // Borrowed from the request, so it is not freed here and the request has to outlive its use.
    EVP_PKEY* requestKey = X509_REQ_get0_pubkey(request.get());
    // Subject and issuer are the same name, and the signing key below matches the public key set
    // here: that makes the certificate self-signed.
    if (!certificate || !requestKey || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), kSerialNumber) != 1 ||
        X509_set_subject_name(certificate.get(), X509_REQ_get_subject_name(request.get())) != 1 ||
        X509_set_issuer_name(certificate.get(), X509_REQ_get_subject_name(request.get())) != 1 ||
        X509_set_pubkey(certificate.get(), requestKey) != 1 ||
        // UTCTime for every date up to 2049, as X.509 requires.
        !ASN1_TIME_set(X509_getm_notBefore(certificate.get()), notBefore) ||
        !ASN1_TIME_set(X509_getm_notAfter(certificate.get()), notAfter) ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) {
        return failed("build the certificate");
    }

    BioPtr certificateOut(BIO_new(BIO_s_mem()));
    BioPtr keyOut(BIO_new(BIO_s_mem()));
    if (!certificateOut || !keyOut || PEM_write_bio_X509(certificateOut.get(), certificate.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return failed("write the identity as PEM");
    }
    return Identity{QString::fromLatin1(bioContents(certificateOut.get())),
                    QString::fromLatin1(bioContents(keyOut.get()))};
}

} // namespace lumadrop
