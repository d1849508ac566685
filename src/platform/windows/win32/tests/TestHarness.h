/*
 * Counts passed and failed checks in one process-wide Counters object and prints every failure
 * with its test, table row and values. runAll stores the name of the current test and calls its
 * body; the check macros end in record, which reads the names back from the shared counters. The
 * describe overloads turn values into text, and a type from another namespace joins in with an
 * overload of its own there. Nothing is locked, so checks belong on one thread.
 */
#pragma once

// A minimal check-and-count harness for the Win32 tests: no test framework is available for mingw here.
// Checks record a failure and carry on, so one run reports every broken case of a table.

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lumadrop::test {

struct Counters {
    int passed = 0;
    int failed = 0;
    std::string currentTest;
    std::string currentCase;
};

// The static inside an inline function is one object for the whole program, so checks from
// different source files add to the same tallies.
inline Counters& counters() {
    static Counters instance;
    return instance;
}

// Printable forms for failure messages; non-ASCII is escaped so the output stays readable under wine.
inline std::string describe(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned so that the byte 0xC3 prints as \xC3; a negative char would be widened and
    // print as \xFFFFFFC3.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    return out + "\"";
}

inline std::string describe(std::wstring_view text) {
    std::string out = "L\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7f && c != L'\\' && c != L'"') {
            out += static_cast<char>(c);
        } else {
            char buffer[10];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

inline std::string describe(const std::string& text) { return describe(std::string_view(text)); }
inline std::string describe(const std::wstring& text) { return describe(std::wstring_view(text)); }
// Without the two pointer overloads a literal would go to the bool one, since pointer to bool is a
// built-in conversion and ranks above the one to string_view.
inline std::string describe(const char* text) { return describe(std::string_view(text)); }
inline std::string describe(const wchar_t* text) { return describe(std::wstring_view(text)); }
inline std::string describe(bool value) { return value ? "true" : "false"; }

template <typename T>
std::string describe(const std::optional<T>& value) {
    return value ? describe(*value) : std::string("nullopt");
}

template <typename T>
std::string describe(const std::vector<T>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i ? ", " : "") + describe(values[i]);
    }
    return out + "}";
}

// An enum prints as its number because a scoped enum has no stream operator. A bool still takes
// the overload above: a plain function wins over a template when both match equally.
template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string describe(T value) {
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>) {
        out << static_cast<long long>(value);
    } else {
        out << value;
    }
    return out.str();
}

inline void record(bool ok, const char* expression, const std::string& detail, const char* file, int line) {
    Counters& c = counters();
    if (ok) {
        ++c.passed;
        return;
    }
    ++c.failed;
    std::printf("FAIL %s", c.currentTest.c_str());
    if (!c.currentCase.empty()) {
        std::printf(" [%s]", c.currentCase.c_str());
    }
    std::printf(" %s:%d: %s", file, line, expression);
    if (!detail.empty()) {
        std::printf("\n     %s", detail.c_str());
    }
    std::printf("\n");
    // Flushed at once so that the message is not lost if a later check crashes the process.
    std::fflush(stdout);
}

template <typename A, typename B>
void recordEqual(const A& actual, const B& expected, const char* expression, const char* file, int line) {
    const bool ok = actual == expected;
    // The values are turned into text only on a failure, but both types need a describe overload
    // for the check to compile.
    record(ok, expression, ok ? std::string() : "actual " + describe(actual) + ", expected " + describe(expected), file,
           line);
}

// Names the row of a table being checked, for the failure messages of the checks inside its scope.
class CaseScope {
public:
    // There is one slot, not a stack: a nested scope replaces the outer name, and its end leaves
    // the slot empty.
    explicit CaseScope(std::string name) { counters().currentCase = std::move(name); }
    ~CaseScope() { counters().currentCase.clear(); }
    CaseScope(const CaseScope&) = delete;
    CaseScope& operator=(const CaseScope&) = delete;
};

struct TestFunction {
    const char* name;
    std::function<void()> body;
};

// Runs every test, prints the tally line and gives the process exit status.
inline int runAll(std::initializer_list<TestFunction> tests) {
    for (const TestFunction& test : tests) {
        counters().currentTest = test.name;
        // A body returns nothing, so the test's result is read from whether the failure count rose
        // while it ran.
        const int failedBefore = counters().failed;
        test.body();
        std::printf("%s %s\n", counters().failed == failedBefore ? "PASS" : "FAIL", test.name);
    }
    std::printf("%d passed, %d failed\n", counters().passed, counters().failed);
    std::fflush(stdout);
    return counters().failed == 0 ? 0 : 1;
}

} // namespace lumadrop::test

// The preprocessor splits arguments at commas, even inside braces, so a braced value passed to
// these macros needs its own parentheses.
#define CHECK(condition) ::lumadrop::test::record(static_cast<bool>(condition), #condition, {}, __FILE__, __LINE__)
// The operands become function parameters, so each is evaluated once although it is both compared
// and printed.
#define CHECK_EQ(actual, expected)                                                                                     \
    ::lumadrop::test::recordEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
// Stops the current test function when a precondition for the rest of it does not hold.
#define REQUIRE(condition)                                                                                             \
    do {                                                                                                               \
        const bool lumadropRequireOk = static_cast<bool>(condition);                                                   \
        ::lumadrop::test::record(lumadropRequireOk, #condition, {}, __FILE__, __LINE__);                               \
        if (!lumadropRequireOk) {                                                                                      \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
