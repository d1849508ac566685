/*
 * Checks the startup registration from the text of its commands to the registry value they leave
 * behind. The early tests compare argument lists and quoting as plain strings; later ones start
 * real processes and change the current user's Run value. One table of quoting cases serves twice:
 * against the expected text, and through the shell's own parser. The registry test saves the value
 * it finds and writes it back at its end.
 */
#include "TestHarness.h"
#include "Win32StartupRegistration.h"

#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>

using namespace lumadrop;
using namespace lumadrop::win32;
using namespace lumadrop::win32::Win32StartupRegistration;

namespace {

// The shell returns the arguments in one block that LocalFree releases, so they are copied out
// first. A failed parse gives an empty list, which cannot equal an expected list that starts with
// the program.
std::vector<std::wstring> parseWithShell(const std::wstring& line) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> parsed;
    if (argv == nullptr) {
        return parsed;
    }
    for (int i = 0; i < count; ++i) {
        parsed.emplace_back(argv[i]);
    }
    LocalFree(argv);
    return parsed;
}

// The Run value as the registry holds it: nullopt when absent.
std::optional<std::wstring> readRunValue() {
    const std::wstring subKey(kRunSubKey);
    const std::wstring name(kValueName);
    DWORD bytes = 0;
    // Without a buffer the call only reports the size in bytes. The flag admits nothing but
    // REG_SZ, so a value of another type also reads as nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring data(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call updates the size to what it wrote, terminating NUL included. A stored "ab"
    // takes 6 bytes, so 3 characters, and the loop cuts it to 2.
    data.resize(bytes / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') {
        data.pop_back();
    }
    return data;
}

// Lets reg.exe itself say by its exit code whether the value exists, as a second view beside
// readRunValue.
const std::vector<std::wstring> kQueryRunValue = {L"query", std::wstring(kRunKey), L"/v", std::wstring(kValueName)};

void regArgumentsAreExact() {
    const std::wstring exe = L"C:\\Program Files\\Lumadrop\\lumadrop.exe";
    CHECK_EQ(startupCommand(exe), std::wstring(L"\"C:\\Program Files\\Lumadrop\\lumadrop.exe\" --startup"));
    // The command after /d keeps its own quotes but is not yet escaped; that happens when
    // commandLine joins the arguments. /f suppresses the confirmation prompt, which nobody could
    // answer in a hidden process.
    CHECK_EQ(regArguments(true, exe),
             (std::vector<std::wstring>{L"add", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"/v",
                                        L"Lumadrop", L"/t", L"REG_SZ", L"/d",
                                        L"\"C:\\Program Files\\Lumadrop\\lumadrop.exe\" --startup", L"/f"}));
    // The path leaves no trace in the delete form, so removal works without one.
    CHECK_EQ(regArguments(false, exe),
             (std::vector<std::wstring>{L"delete", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"/v",
                                        L"Lumadrop", L"/f"}));
}

struct QuoteCase {
    const char* name;
    std::wstring argument;
    std::wstring quoted;
};

// Backslashes matter only in front of a quote: there each is doubled, and an embedded quote gets
// one more. A trailing backslash is doubled as well once the argument is quoted, because the
// closing quote follows it; without the doubling it would escape that quote. An argument free of
// spaces, tabs and quotes stays bare, except the empty one, which would vanish from the command
// line.
const std::vector<QuoteCase>& quoteCases() {
    static const std::vector<QuoteCase> cases = {
        {"plain word", L"add", L"add"},
        {"path without spaces", L"C:\\Tools\\app.exe", L"C:\\Tools\\app.exe"},
        {"UNC path without spaces", L"\\\\server\\share\\", L"\\\\server\\share\\"},
        {"empty", L"", L"\"\""},
        {"space", L"C:\\Program Files\\app.exe", L"\"C:\\Program Files\\app.exe\""},
        {"tab", L"a\tb", L"\"a\tb\""},
        {"trailing backslash", L"C:\\My Folder\\", L"\"C:\\My Folder\\\\\""},
        {"two trailing backslashes", L"C:\\My Folder\\\\", L"\"C:\\My Folder\\\\\\\\\""},
        {"backslashes inside stay single", L"a\\\\b c", L"\"a\\\\b c\""},
        {"embedded quotes", L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {"quote alone", L"\"", L"\"\\\"\""},
        {"backslash before a quote", L"a\\\"b", L"\"a\\\\\\\"b\""},
        {"reg data", L"\"C:\\Program Files\\Lumadrop\\lumadrop.exe\" --startup",
         L"\"\\\"C:\\Program Files\\Lumadrop\\lumadrop.exe\\\" --startup\""},
        {"non-ASCII with space", L"Zo\u00EB \u65E5", L"\"Zo\u00EB \u65E5\""},
    };
    return cases;
}

void quotingTable() {
    for (const QuoteCase& row : quoteCases()) {
        test::CaseScope scope(row.name);
        CHECK_EQ(quoteArgument(row.argument), row.quoted);
    }
}

// What the quoting is for: the receiving program's parser must give back every argument unchanged.
void commandLinesParseBack() {
    std::vector<std::wstring> arguments;
    // All rows go onto one command line, so a wrong quote in one row also disturbs those behind
    // it.
    for (const QuoteCase& row : quoteCases()) {
        arguments.push_back(row.argument);
    }
    // The parser treats the program name by simpler rules than the arguments, so it is tried both
    // without and with spaces.
    for (const std::wstring program : {L"C:\\Windows\\system32\\reg.exe", L"C:\\Program Files\\My App\\app.exe"}) {
        test::CaseScope scope(test::describe(program));
        std::vector<std::wstring> expected{program};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        CHECK_EQ(parseWithShell(commandLine(program, arguments)), expected);
    }
    // The real registration arguments, whose /d value brings quotes and spaces of its own.
    const std::vector<std::wstring> enable = regArguments(true, L"C:\\Program Files\\Lumadrop\\lumadrop.exe");
    std::vector<std::wstring> expected{L"reg.exe"};
    expected.insert(expected.end(), enable.begin(), enable.end());
    CHECK_EQ(parseWithShell(commandLine(L"reg.exe", enable)), expected);
}

void runnerReportsFailures() {
    // No value means that the program could not be started. One that ran and failed gives its exit
    // code, below 1 from reg.exe for a missing key, and runRegTool turns that into false.
    CHECK(!runHidden(L"C:\\no\\such\\program.exe", {L"x"}).has_value());
    const std::optional<std::wstring> reg = regToolPath();
    REQUIRE(reg.has_value());
    CHECK(GetFileAttributesW(reg->c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK_EQ(runHidden(*reg, {L"query", L"HKCU\\Software\\Lumadrop No Such Key"}), std::optional<unsigned long>(1));
    CHECK(!runRegTool({L"query", L"HKCU\\Software\\Lumadrop No Such Key"}));
    CHECK(runRegTool({L"query", std::wstring(kRunKey)}));
}

void currentExecutableIsThisTest() {
    const std::optional<std::wstring> path = currentExecutablePath();
    REQUIRE(path.has_value());
    // The size is tested first so that the two index accesses stay in range.
    CHECK(path->size() > 3 && (*path)[1] == L':' && (*path)[2] == L'\\');
    const std::wstring suffix = L"tst_win32startupregistration.exe";
    // Compared without regard to case, as Windows treats file names. The size test keeps the
    // pointer from landing before the start of the text. The suffix has to follow the name of the
    // test program.
    CHECK(path->size() > suffix.size() && _wcsicmp(path->c_str() + path->size() - suffix.size(), suffix.c_str()) == 0);
    CHECK(GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES);
}

// Runs the real reg.exe against the registry: under wine that is the test prefix's own registry.
void registryRoundTrip() {
    const std::optional<std::wstring> before = readRunValue();

    // Spaces, an apostrophe, a non-ASCII letter and quotes all have to pass through reg.exe
    // unchanged. Windows file names cannot contain quotes, so no such program exists, and
    // registering does not need one.
    const std::wstring exe = L"C:\\Program Files\\Lumadrop Test\\Zo\u00EB's \"build\"\\lumadrop.exe";
    REQUIRE(setWindowsStartup(true, exe));
    CHECK_EQ(readRunValue(), std::optional<std::wstring>(L"\"" + exe + L"\" --startup"));
    CHECK(runRegTool(kQueryRunValue));

    const std::wstring other = L"C:\\Apps\\lumadrop.exe";
    // Registering over an existing value replaces it; no removal is needed in between.
    CHECK(setWindowsStartup(true, other));
    CHECK_EQ(readRunValue(), std::optional<std::wstring>(L"\"C:\\Apps\\lumadrop.exe\" --startup"));

    CHECK(setWindowsStartup(false, other));
    CHECK_EQ(readRunValue(), std::optional<std::wstring>());
    CHECK(!runRegTool(kQueryRunValue));

    // reg.exe itself fails when there is nothing to delete; unregistering still reaches its goal.
    CHECK(!runRegTool(regArguments(false, {})));
    CHECK(setWindowsStartup(false));

    // Without a path the running executable is registered, here the test itself.
    REQUIRE(setWindowsStartup(true));
    const std::optional<std::wstring> self = currentExecutablePath();
    REQUIRE(self.has_value());
    CHECK_EQ(readRunValue(), std::optional<std::wstring>(L"\"" + *self + L"\" --startup"));
    CHECK(setWindowsStartup(false));
    CHECK_EQ(readRunValue(), std::optional<std::wstring>());

    // If no value was there at the start, the last removal has already restored that state. The
    // byte count includes the terminating NUL, hence size + 1.
    if (before) {
        const std::wstring subKey(kRunSubKey);
        const std::wstring name(kValueName);
        RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), REG_SZ, before->c_str(),
                        static_cast<DWORD>((before->size() + 1) * sizeof(wchar_t)));
    }
}

} // namespace

int main() {
    return test::runAll({
        {"regArgumentsAreExact", regArgumentsAreExact},
        {"quotingTable", quotingTable},
        {"commandLinesParseBack", commandLinesParseBack},
        {"runnerReportsFailures", runnerReportsFailures},
        {"currentExecutableIsThisTest", currentExecutableIsThisTest},
        {"registryRoundTrip", registryRoundTrip},
    });
}
