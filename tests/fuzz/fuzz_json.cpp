// The wire JSON parser every peer message goes through, its writer and the canonical signing form.
#include "FuzzCheck.h"

#include "core/CanonicalJson.h"
#include "core/Json.h"

using namespace lumadrop;

// Parses one text twice, then takes the value along two paths: through dump and back, where both
// value and text must settle, and through the canonical encoder, which may refuse a value without
// failing the run. A text the parser refuses ends the run once both errors agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<Json> value = JsonParser::parse(text);
    const Result<Json> again = JsonParser::parse(text);
    fuzz::check(value.ok() == again.ok(), "parsing is deterministic");
    if (!value) {
        fuzz::check(value.error() == again.error(), "the refusal is deterministic");
        return 0;
    }
    fuzz::check(*value == *again, "parsing is deterministic");
    fuzz::check(JsonParser::nestingDepth(text, kMaxJsonDepth) >= 0, "a parsed text is within the depth limit");

    const std::string written = JsonParser::dump(*value);
    const Result<Json> reread = JsonParser::parse(written);
    // Aborts when the reread failed, which is what makes dereferencing it on the next line valid.
    fuzz::check(reread.ok() && *reread == *value, "a value survives dump and parse");
    fuzz::check(JsonParser::dump(*reread) == written, "dumping is stable");

    const Result<std::string> canonical = CanonicalJson::encode(*value);
    if (canonical) {
        const Result<Json> canonicalValue = JsonParser::parse(*canonical);
        fuzz::check(canonicalValue.ok(), "the canonical form parses");
        const Result<std::string> twice = CanonicalJson::encode(*canonicalValue);
        // Compares texts, not values: a second pass that spelled an equal value differently would
        // fail here.
        fuzz::check(twice.ok() && *twice == *canonical, "the canonical form is a fixed point");
    }
    return 0;
}
