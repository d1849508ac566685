/*
 * Checks both UTF conversions with one shared table, with rows of broken UTF-16 and with a long
 * text. A table row that holds nullopt marks UTF-8 that must be refused; every other row is also
 * converted back and has to give the same bytes.
 */
#include "TestHarness.h"
#include "Win32Utf.h"

using namespace lumadrop;
using namespace lumadrop::win32;
using namespace std::string_literals;

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::optional<std::wstring> utf16;
};

// Valid rows are checked in both directions; invalid UTF-8 only towards UTF-16.
const std::vector<Utf8Case>& utf8Cases() {
    static const std::vector<Utf8Case> cases = {
        {"empty", "", L""},
        {"ascii", "C:\\Users\\Ann\\Downloads", L"C:\\Users\\Ann\\Downloads"},
        {"two-byte", "caf\xC3\xA9", L"caf\u00E9"},
        {"three-byte", "\xE2\x82\xAC 5", L"\u20AC 5"},
        {"four-byte gives a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"mixed widths", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\x89z", L"a\u00E9\u65E5\xD83C\xDF89z"},
        {"embedded NUL is kept", "a\0b"s, L"a\0b"s},
        {"highest code point", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
        {"overlong slash (2 bytes)", "\xC0\xAF", std::nullopt},
        {"overlong NUL (2 bytes)", "\xC0\x80", std::nullopt},
        {"overlong slash (3 bytes)", "\xE0\x80\xAF", std::nullopt},
        {"overlong (4 bytes)", "\xF0\x80\x80\xAF", std::nullopt},
        {"high surrogate encoded in UTF-8", "\xED\xA0\x80", std::nullopt},
        {"low surrogate encoded in UTF-8", "\xED\xBF\xBF", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"truncated two-byte", "ab\xC3", std::nullopt},
        {"truncated three-byte", "\xE2\x82", std::nullopt},
        {"truncated four-byte in the middle", "\xF0\x9F\x98x", std::nullopt},
        {"lone continuation byte", "a\x80z", std::nullopt},
        {"invalid byte C0", "\xC0", std::nullopt},
        {"invalid byte FF", "ok\xFF", std::nullopt},
        {"invalid byte F5", "\xF5\x80\x80\x80", std::nullopt},
    };
    return cases;
}

void utf8ToUtf16() {
    for (const Utf8Case& row : utf8Cases()) {
        test::CaseScope scope(row.name);
        CHECK_EQ(Win32Utf::toUtf16(row.utf8), row.utf16);
    }
}

void validRowsConvertBack() {
    for (const Utf8Case& row : utf8Cases()) {
        if (!row.utf16) {
            continue;
        }
        test::CaseScope scope(row.name);
        CHECK_EQ(Win32Utf::toUtf8(*row.utf16), std::optional<std::string>(row.utf8));
    }
}

void unpairedSurrogatesAreRejected() {
    struct Case {
        const char* name;
        std::wstring utf16;
    };
    // A high half counts only with a low half right behind it. In the last row both halves are
    // present, yet neither forms a pair.
    const std::vector<Case> cases = {
        {"lone high surrogate", L"a\xD83Dz"},
        {"lone high surrogate at the end", L"ab\xD83D"},
        {"lone low surrogate", L"\xDE00"},
        {"pair in the wrong order", L"\xDE00\xD83D"},
    };
    for (const Case& row : cases) {
        test::CaseScope scope(row.name);
        // The expected value is nullopt, so a result with replacement characters would fail as
        // well.
        CHECK_EQ(Win32Utf::toUtf8(row.utf16), std::optional<std::string>());
    }
}

void longTextRoundTrips() {
    std::string utf8;
    for (int i = 0; i < 20000; ++i) {
        // Each round adds 1 + 2 + 4 = 7 bytes, which become 1 + 1 + 2 = 4 UTF-16 units. The whole
        // text is 140,000 bytes and 80,000 units.
        utf8 += "x\xC3\xA9\xF0\x9F\x98\x80";
    }
    const std::optional<std::wstring> utf16 = Win32Utf::toUtf16(utf8);
    REQUIRE(utf16.has_value());
    CHECK_EQ(utf16->size(), std::size_t{20000 * 4});
    // A plain CHECK keeps a failure from printing both texts in full.
    CHECK(Win32Utf::toUtf8(*utf16) == std::optional<std::string>(utf8));
}

} // namespace

int main() {
    return test::runAll({
        {"utf8ToUtf16", utf8ToUtf16},
        {"validRowsConvertBack", validRowsConvertBack},
        {"unpairedSurrogatesAreRejected", unpairedSurrogatesAreRejected},
        {"longTextRoundTrips", longTextRoundTrips},
    });
}
