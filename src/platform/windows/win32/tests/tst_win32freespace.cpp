/*
 * Checks the free-space query in three ways: its error replies, its figures for real folders and
 * its dispatch by method name. The folder test asks Windows directly for the size of the temp
 * volume and uses it as the upper bound for the replies. Paths are built in UTF-16 for the Windows
 * calls and converted to UTF-8 for the tested functions.
 */
#include "TestHarness.h"
#include "Win32FreeSpace.h"
#include "Win32Utf.h"

#include <windows.h>

namespace lumadrop::win32::Win32FreeSpace {

// Found by the harness through argument-dependent lookup when a check fails.
std::string describe(const StorageError& error) { return error.code + " / " + error.message; }

} // namespace lumadrop::win32::Win32FreeSpace

using namespace lumadrop;
using namespace lumadrop::win32;
using namespace lumadrop::win32::Win32FreeSpace;
using namespace std::string_literals;

namespace {

// GetTempPathW gives the length without the NUL and a path that ends in a backslash, so callers
// append a name directly.
std::wstring tempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, length);
}

// A failed conversion becomes an empty path, which the query refuses, so it surfaces as a failed
// check.
std::string utf8(const std::wstring& text) { return Win32Utf::toUtf8(text).value_or(std::string()); }

// error() is read only from a failed reply; a success becomes nullopt and so differs from every
// expected error.
std::optional<StorageError> errorOf(const StorageReply& reply) {
    return reply.ok() ? std::nullopt : std::optional<StorageError>(reply.error());
}

void invalidArgumentsAreRefused() {
    const StorageError required{"INVALID_PATH", "A storage path is required"};
    const StorageError notUtf8{"INVALID_PATH", "The storage path is not valid UTF-8"};
    const StorageError queryFailed{"STORAGE_QUERY_FAILED", "Windows could not query the destination volume"};
    const std::wstring missing = tempFolder() + L"lumadrop-no-such-folder-7f3a\\nested";
    struct Case {
        const char* name;
        StorageArgument argument;
        StorageError expected;
    };
    const std::vector<Case> cases = {
        {"absent", NoArgument{}, required},
        {"not a text", NonTextArgument{}, required},
        {"empty text", std::string(), required},
        {"invalid byte", "C:\\\xFF"s, notUtf8},
        {"surrogate encoded in UTF-8", "C:\\\xED\xA0\x80"s, notUtf8},
        {"truncated sequence", "C:\\caf\xC3"s, notUtf8},
        {"folder that does not exist", utf8(missing), queryFailed},
        {"embedded NUL would query another folder", "C:\\\0ignored"s, queryFailed},
        {"drive that does not exist", "Q:\\"s, queryFailed},
    };
    for (const Case& row : cases) {
        test::CaseScope scope(row.name);
        CHECK_EQ(errorOf(getAvailableBytes(row.argument)), std::optional<StorageError>(row.expected));
    }
}

void existingFoldersReportTheirVolume() {
    const std::wstring temp = tempFolder();
    ULARGE_INTEGER callerFree{};
    ULARGE_INTEGER total{};
    REQUIRE(GetDiskFreeSpaceExW(temp.c_str(), &callerFree, &total, nullptr));

    const std::wstring unicodeFolder = temp + L"lumadrop T\u00E9l\u00E9chargements \u2713 \U0001F4C1";
    // The result is ignored because the folder may be left from an earlier run; the check below
    // decides whether it is there.
    CreateDirectoryW(unicodeFolder.c_str(), nullptr);
    REQUIRE(GetFileAttributesW(unicodeFolder.c_str()) != INVALID_FILE_ATTRIBUTES);

    std::wstring withoutSeparator = temp;
    withoutSeparator.pop_back();
    const std::vector<std::pair<const char*, std::wstring>> cases = {
        {"temp folder with trailing separator", temp},
        {"temp folder without trailing separator", withoutSeparator},
        {"non-ASCII folder name", unicodeFolder},
        {"volume root", temp.substr(0, 3)},
    };
    for (const auto& [name, path] : cases) {
        test::CaseScope scope(name);
        const StorageReply reply = getAvailableBytes(utf8(path));
        REQUIRE(reply.ok());
        // Free space can change between two calls, so the figure is held to a range instead of an
        // exact value.
        CHECK(reply.value() > 0);
        CHECK(static_cast<unsigned long long>(reply.value()) <= total.QuadPart);
    }
    RemoveDirectoryW(unicodeFolder.c_str());
}

void onlyTheOneMethodIsImplemented() {
    const std::string temp = utf8(tempFolder());
    const std::optional<StorageReply> known = handleCall("getAvailableBytes", temp);
    REQUIRE(known.has_value());
    CHECK(known->ok());
    // No value means that the method is unknown, which is different from a reply holding an error.
    // Names must match in case too.
    CHECK(!handleCall("getTotalBytes", temp).has_value());
    CHECK(!handleCall("", temp).has_value());
    CHECK(!handleCall("getavailablebytes", temp).has_value());
}

} // namespace

int main() {
    return test::runAll({
        {"invalidArgumentsAreRefused", invalidArgumentsAreRefused},
        {"existingFoldersReportTheirVolume", existingFoldersReportTheirVolume},
        {"onlyTheOneMethodIsImplemented", onlyTheOneMethodIsImplemented},
    });
}
