#pragma once

#include "core/Result.h"

#include <QString>
#include <QtGlobal>

namespace lumadrop {

// Makes a device identity: an RSA key pair and the self-signed certificate presented to peers.
// Pure and thread-safe, so it can run on a worker.
class CertificateFactory {
public:
    static constexpr int kKeyBits = 2048;
    static constexpr unsigned long kPublicExponent = 65537;
    static constexpr int kValidityDays = 365;
    static constexpr long kSerialNumber = 1;
    static constexpr char kCommonName[] = "Lumadrop Device";
    static constexpr char kOrganization[] = "Orvane Studios";

    struct Options {
        qint64 notBeforeMs = 0; // UTC, milliseconds since the epoch
        int keyBits = kKeyBits;
        unsigned long publicExponent = kPublicExponent;
        int validityDays = kValidityDays;
    };

    struct Identity {
        QString certificatePem; // X.509 v3, no extensions, 64-character lines
        QString privateKeyPem;  // unencrypted PKCS#8 ("BEGIN PRIVATE KEY")
    };

    // Error "identity_generation_failed" with OpenSSL's reason.
    static Result<Identity> generate(const Options& options);
};

} // namespace lumadrop
