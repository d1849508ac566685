#pragma once

#include "core/Result.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace lumadrop {

// Wire JSON keeps members in the order they were written or received, and keeps integers and
// fractions apart (12 vs 12.0).
using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused before parsing, so nothing recursive ever walks a hostile value.
inline constexpr int kMaxJsonDepth = 64;

class JsonParser {
public:
    // Strict parse of a whole text: well-formed UTF-8, one value, nesting at most maxDepth.
    // Errors: "invalid_json" (malformed) or "json_too_deep".
    static Result<Json> parse(std::string_view text, int maxDepth = kMaxJsonDepth);
    // Deepest nesting of arrays and objects in text, or -1 once it passes limit (strings are skipped).
    static int nestingDepth(std::string_view text, int limit);
    static std::string dump(const Json& value);
};

} // namespace lumadrop
