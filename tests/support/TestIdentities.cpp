/*
 * Makes certificate identities and stores each with the fingerprint computed from its certificate.
 * a() and b() each hold theirs in a function-local static, so the first call pays for the key
 * generation and later calls return the same object.
 */
#include "TestIdentities.h"

#include "core/CertificateFingerprint.h"

#include <QDateTime>

using namespace lumadrop;

TestIdentities::Identity TestIdentities::generate(const CertificateFactory::Options& options) {
    const Result<CertificateFactory::Identity> made = CertificateFactory::generate(options);
    // qFatal ends the process, so the code after each check can read the result directly.
    if (!made)
        qFatal("Test identity generation failed: %s", qPrintable(made.error().message));
    const Result<QString> fingerprint = CertificateFingerprint::fromPem(made->certificatePem);
    if (!fingerprint)
        qFatal("Test identity has no fingerprint: %s", qPrintable(fingerprint.error().message));
    return {made->certificatePem, made->privateKeyPem, *fingerprint};
}

TestIdentities::Identity TestIdentities::generate() {
    CertificateFactory::Options options;
    options.notBeforeMs = QDateTime::currentMSecsSinceEpoch();
    return generate(options);
}

const TestIdentities::Identity& TestIdentities::a() {
    static const Identity identity = generate();
    return identity;
}

const TestIdentities::Identity& TestIdentities::b() {
    static const Identity identity = generate();
    return identity;
}
