/*
 * Puts identity B's certificate, key and fingerprint into an in-memory store, brings up a
 * certificate service on it and builds the cancel notifier on that service.
 */
#pragma once

#include "TestIdentities.h"
#include "core/Clock.h"
#include "identity/TlsCertService.h"
#include "send/PeerCancelNotifier.h"
#include "storage/InMemoryEncryptedStore.h"

#include <QtTest>

#include <memory>

// Identity B on an in-memory store, with the receiver's clock so that proofs are fresh, and the notifier
// its cancels go through.
struct SenderB {
    explicit SenderB(lumadrop::Clock& clock) {
        using lumadrop::TlsCertService;
        const TestIdentities::Identity& b = TestIdentities::b();
        // The store is opened and filled before init() is called, so the service finds B's entries
        // there.
        secrets.open([](lumadrop::Result<void>) {});
        secrets.write(TlsCertService::kCertificateEntry, b.certificatePem);
        secrets.write(TlsCertService::kPrivateKeyEntry, b.privateKeyPem);
        secrets.write(TlsCertService::kFingerprintEntry, b.fingerprint);
        identity = std::make_unique<TlsCertService>(secrets, clock);
        bool ready = false;
        identity->init([&](lumadrop::Result<void> result) { ready = result.ok(); });
        // Runs the event loop in case init() answers later; cancels is built only after success.
        QTRY_VERIFY(ready);
        cancels = std::make_unique<lumadrop::PeerCancelNotifier>(*identity, clock);
    }
    // Declared first so that it is destroyed last: identity is built on it, and cancels on
    // identity.
    lumadrop::InMemoryEncryptedStore secrets;
    std::unique_ptr<lumadrop::TlsCertService> identity;
    std::unique_ptr<lumadrop::PeerCancelNotifier> cancels;
};
