#pragma once

#include "core/Json.h"
#include "core/Result.h"

#include <string>

namespace lumadrop {

// The one text both ends derive from a JSON value before signing it: members sorted by their UTF-16
// code units, no whitespace, minimal escapes, non-ASCII written as UTF-8.
class CanonicalJson {
public:
    // Errors: "unsupported_payload_value" ("Unsupported signed payload value: <type>") for binary,
    // discarded or non-finite values; "invalid_utf8" for text that is not UTF-8; "json_too_deep".
    static Result<std::string> encode(const Json& value);

    // Deeper than anything the wire parser lets through, plus the proof's own wrapping object.
    static constexpr int kMaxDepth = kMaxJsonDepth + 2;
};

} // namespace lumadrop
