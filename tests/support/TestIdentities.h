#pragma once

#include "identity/CertificateFactory.h"

#include <QString>

// Two device identities, generated once per test process: key generation is slow enough that every
// suite sharing them saves real time.
class TestIdentities {
public:
    struct Identity {
        QString certificatePem;
        QString privateKeyPem;
        QString fingerprint;
    };

    static const Identity& a();
    static const Identity& b();

    // A fresh identity with the given options (not cached); aborts the test run if generation fails.
    static Identity generate(const lumadrop::CertificateFactory::Options& options);
    // A fresh identity valid from now, with the device defaults otherwise.
    static Identity generate();
};
