/*
 * Turns text into JSON values and back. Parsing first runs a flat scan over the raw text and
 * builds a value only when the nesting is within the limit.
 */
#include "core/Json.h"

namespace lumadrop {

// Brackets are counted, not matched, so malformed text can still get a depth here and is rejected
// by the parser later. With limit 2, "[[1]]" gives 2 and "[[[" gives -1.
int JsonParser::nestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash covers exactly one character, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return -1;
            deepest = std::max(deepest, depth);
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

Result<Json> JsonParser::parse(std::string_view text, int maxDepth) {
    if (nestingDepth(text, maxDepth) < 0)
        return Result<Json>::failure("json_too_deep", "JSON nesting is too deep.");
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return Result<Json>::failure("invalid_json", "Malformed JSON.");
    return value;
}

// The strict handler throws when a string holds invalid UTF-8.
std::string JsonParser::dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

} // namespace lumadrop
