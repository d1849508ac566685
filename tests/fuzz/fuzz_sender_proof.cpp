// The sender proof: the "auth" member of a transfer request checked against the rest of the body, and the
// canonical form that both ends sign.
#include "FuzzCheck.h"
#include "FuzzIdentity.h"

#include "core/CanonicalJson.h"
#include "core/VirtualClock.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/LocalTransferReplayGuard.h"
#include "receive/TransferRequestDecoder.h"

using namespace lumadrop;

namespace {

// Splits the input into a request and an optional proof, checks the canonical form of each, then
// verifies the proof against the request. The answer depends on what the replay guard has already
// seen: a fresh guard must repeat the first answer, while the guard that accepted a proof must
// refuse it the next time. The receiver, sender address and clock are the same for each
// verification, so only the guard's state differs.
const QString kSenderAddress = QStringLiteral("127.0.0.2");

void checkCanonical(const Json& value) {
    const Result<std::string> canonical = CanonicalJson::encode(value);
    const Result<std::string> again = CanonicalJson::encode(value);
    fuzz::check(canonical.ok() == again.ok(), "the canonical form is deterministic");
    if (!canonical) {
        fuzz::check(canonical.error() == again.error(), "the canonical form's refusal is deterministic");
        return;
    }
    fuzz::check(*canonical == *again, "the canonical form is deterministic");
    // The canonical text is JSON whose own canonical form is itself.
    const Result<Json> reread = JsonParser::parse(*canonical, CanonicalJson::kMaxDepth);
    fuzz::check(reread.ok(), "the canonical form parses");
    // The second encoding starts from the reparsed value, so it shows that nothing was lost or
    // reordered on the way through text.
    const Result<std::string> twice = CanonicalJson::encode(*reread);
    fuzz::check(twice.ok() && *twice == *canonical, "the canonical form is a fixed point");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Result<TransferRequestDecoder::Envelope> envelope =
        TransferRequestDecoder::envelope(fuzz::bytesOf(data, size));
    if (!envelope)
        return 0;
    checkCanonical(envelope->request);
    if (envelope->proof)
        checkCanonical(*envelope->proof);

    VirtualClock clock(fuzz::kIssuedAtMs);
    // Null when the envelope has no proof; verification still runs and must then give a
    // well-formed answer too. The pointer refers into the envelope, which has to outlive the calls
    // below.
    const Json* proof = envelope->proof ? &*envelope->proof : nullptr;
    LocalTransferReplayGuard guard(clock);
    const LocalTransferAuthResult result = LocalTransferAuth::verifyProof(proof, fuzz::kReceiverFingerprint, guard,
                                                                          kSenderAddress, envelope->request, clock);
    // The first guard may already hold the nonce, and asking it again could turn an accepted proof
    // into a replay.
    LocalTransferReplayGuard freshGuard(clock);
    fuzz::check(LocalTransferAuth::verifyProof(proof, fuzz::kReceiverFingerprint, freshGuard, kSenderAddress,
                                               envelope->request, clock) == result,
                "a proof gets the same answer from a fresh guard");
    // With ok true, the fingerprint must be set and the error empty; with ok false, the reverse.
    // An answer carrying both fails one half or the other.
    fuzz::check(result.ok == result.senderFingerprint.has_value() && result.ok != result.error.has_value(),
                "an answer is either a fingerprint or an error");
    if (!result.ok)
        return 0;
    // The guard started empty and has seen one verification, so the count is exactly one.
    fuzz::check(guard.size() == 1, "an accepted proof spends its nonce");
    const LocalTransferAuthResult replayed = LocalTransferAuth::verifyProof(proof, fuzz::kReceiverFingerprint, guard,
                                                                            kSenderAddress, envelope->request, clock);
    fuzz::check(!replayed.ok && replayed.error == QStringLiteral("replayed_auth_proof"), "a proof is single-use");
    return 0;
}
