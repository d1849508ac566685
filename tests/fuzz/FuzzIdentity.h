#pragma once

#include <QString>

#include <cstdint>

namespace lumadrop::fuzz {

// The receiver the seed proofs were signed for, and the moment they were issued (VirtualClock's default
// start): the proof target checks proofs as this receiver at this time, so the seeds reach the signature.
inline const QString kReceiverFingerprint =
    QStringLiteral("3F:A0:7C:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD");
inline constexpr std::int64_t kIssuedAtMs = 1'767'225'600'000;

} // namespace lumadrop::fuzz
