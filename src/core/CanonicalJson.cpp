/*
 * Serialises a JSON value to one fixed text by walking it recursively. Strings and keys are first
 * converted to UTF-16, because both the member order and the treatment of surrogates are defined
 * on those units, and are then written back as UTF-8 with escapes. The first failure in write()
 * stops the walk and is handed up unchanged through each level to encode().
 */
#include "core/CanonicalJson.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumadrop {

namespace {

// UTF-8 to UTF-16 code units. Surrogate code points written as three bytes (a lone surrogate that
// slipped into a string) are kept as the unit itself, so they can be escaped like unpaired surrogates.
bool toUtf16(const std::string& text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        char32_t cp = 0;
        int extra = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            cp = lead & 0x1f;
            extra = 1;
            // The smallest code point that needs this length. It rejects overlong forms: 0xc0 0x80
            // would decode to 0, which is below 0x80.
            minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            cp = lead & 0x0f;
            extra = 2;
            minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            cp = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        // The lead byte and its continuation bytes must all fit in what is left, otherwise the
        // loop below would read past the end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (p[i] & 0x3f);
        }
        if (cp < minimum || cp > 0x10ffff)
            return false;
        p += extra + 1;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xf600, whose upper bits give 0xd83d
            // and lower ten bits 0xde00.
            cp -= 0x10000;
            out.push_back(char16_t(0xd800 + (cp >> 10)));
            out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return true;
}

bool isHighSurrogate(char16_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool isLowSurrogate(char16_t u) { return u >= 0xdc00 && u <= 0xdfff; }

// Expects a code point that is not a surrogate; writeString() filters those out before calling.
// U+00E9 becomes 0xc3 0xa9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xc0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xe0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3f)));
        out.push_back(char(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(char(0xf0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3f)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3f)));
        out.push_back(char(0x80 | (cp & 0x3f)));
    }
}

void appendHexEscape(std::string& out, char16_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[unit >> shift & 0xf]);
}

void writeString(std::string& out, const std::u16string& units) {
    out.push_back('"');
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The continue statements belong to the for loop, so a character with a short escape skips
        // the range tests below.
        switch (u) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (u < 0x20) {
            appendHexEscape(out, u);
        } else if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // Joins the pair again: 0xd83d and 0xde00 give 0x10000 + 0xf400 + 0x200 = U+1F600. The
            // extra increment then steps over the low half.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(units[i + 1]) - 0xdc00));
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            // A surrogate without its partner has no valid UTF-8 form, so it is kept as an escape.
            appendHexEscape(out, u);
        } else {
            appendUtf8(out, u);
        }
    }
    out.push_back('"');
}

Result<void> unsupported(const char* typeName) {
    return Result<void>::failure("unsupported_payload_value",
                                 QStringLiteral("Unsupported signed payload value: ") + QLatin1String(typeName));
}

// Appends to out as it goes, so after a failure out holds a partial text; encode() then returns
// only the error. The root counts as depth 1, and a scalar inside a container counts as a level
// too.
Result<void> write(std::string& out, const Json& value, int depth) {
    if (depth > CanonicalJson::kMaxDepth)
        return Result<void>::failure("json_too_deep", "JSON nesting is too deep.");
    std::u16string units;
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        return {};
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return {};
    case Json::value_t::number_integer:
        out += std::to_string(value.get<Json::number_integer_t>());
        return {};
    case Json::value_t::number_unsigned:
        // Kept apart from the signed case so that values above the signed 64-bit maximum, such as
        // 18446744073709551615, are written exactly.
        out += std::to_string(value.get<Json::number_unsigned_t>());
        return {};
    case Json::value_t::number_float:
        // Never sent by our own client; a peer's fraction is written in the shortest form that reads
        // back to the same double, which is what both ends compute from the same wire text.
        if (!std::isfinite(value.get<Json::number_float_t>()))
            return unsupported("non-finite number");
        // The finite check has to come first, because dump() writes NaN and infinity as null. An
        // integral double keeps its fraction, so 1.0 does not give the same text as the integer 1.
        out += value.dump();
        return {};
    case Json::value_t::string:
        if (!toUtf16(value.get_ref<const std::string&>(), units))
            return Result<void>::failure("invalid_utf8", "Signed payload text is not valid UTF-8.");
        writeString(out, units);
        return {};
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            if (Result<void> r = write(out, element, depth + 1); !r)
                return r;
        }
        out.push_back(']');
        return {};
    }
    case Json::value_t::object: {
        struct Member {
            std::u16string key;
            // Points into the value being written, which outlives this list; only the key is
            // converted and copied.
            const Json* value;
        };
        std::vector<Member> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            Member m{{}, &it.value()};
            if (!toUtf16(it.key(), m.key))
                return Result<void>::failure("invalid_utf8", "Signed payload text is not valid UTF-8.");
            members.push_back(std::move(m));
        }
        // UTF-16 order differs from UTF-8 byte order: U+10000 starts with unit 0xd800 and sorts
        // before U+FF61, although its UTF-8 bytes sort after. Sorting the original strings would
        // therefore change the signed text.
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
        out.push_back('{');
        bool first = true;
        for (const Member& m : members) {
            if (!first)
                out.push_back(',');
            first = false;
            writeString(out, m.key);
            out.push_back(':');
            if (Result<void> r = write(out, *m.value, depth + 1); !r)
                return r;
        }
        out.push_back('}');
        return {};
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return unsupported(value.type_name());
}

} // namespace

Result<std::string> CanonicalJson::encode(const Json& value) {
    std::string out;
    if (Result<void> r = write(out, value, 1); !r)
        return r.error();
    return out;
}

} // namespace lumadrop
