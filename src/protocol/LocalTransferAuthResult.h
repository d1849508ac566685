#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// Outcome of checking a sender proof: the verified sender fingerprint, or the wire error code.
struct LocalTransferAuthResult {
    bool ok = false;
    std::optional<QString> senderFingerprint;
    std::optional<QString> error;

    static LocalTransferAuthResult success(QString senderFingerprint) {
        return {true, std::move(senderFingerprint), std::nullopt};
    }
    static LocalTransferAuthResult failure(QString code) { return {false, std::nullopt, std::move(code)}; }

    bool operator==(const LocalTransferAuthResult&) const = default;
};

} // namespace lumadrop
