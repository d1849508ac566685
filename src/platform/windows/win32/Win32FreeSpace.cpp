#include "Win32FreeSpace.h"

#include "Win32Utf.h"

#include <windows.h>

#include <limits>

namespace lumadrop::win32::Win32FreeSpace {

namespace {

StorageReply failure(std::string_view code, std::string_view message) {
    return StorageReply{StorageError{std::string(code), std::string(message)}};
}

} // namespace

StorageReply getAvailableBytes(const StorageArgument& argument) {
    const std::string* text = std::get_if<std::string>(&argument);
    if (text == nullptr || text->empty()) {
        return failure(kInvalidPathCode, kPathRequiredMessage);
    }
    std::optional<std::wstring> path = Win32Utf::toUtf16(*text);
    if (!path || path->empty()) {
        return failure(kInvalidPathCode, kPathNotUtf8Message);
    }
    // The API reads a NUL-terminated string: a path with an embedded NUL would be cut short and name
    // another folder, so it is refused rather than queried.
    if (path->find(L'\0') != std::wstring::npos) {
        return failure(kQueryFailedCode, kQueryFailedMessage);
    }
    // A UNC share root is only accepted with its trailing separator; a folder path may always carry one.
    if (path->back() != L'\\' && path->back() != L'/') {
        path->push_back(L'\\');
    }
    ULARGE_INTEGER availableToCaller{};
    ULARGE_INTEGER totalBytes{};
    ULARGE_INTEGER totalFree{};
    if (!GetDiskFreeSpaceExW(path->c_str(), &availableToCaller, &totalBytes, &totalFree)) {
        return failure(kQueryFailedCode, kQueryFailedMessage);
    }
    constexpr auto kMaxReply = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    const unsigned long long available = availableToCaller.QuadPart;
    return StorageReply{static_cast<std::int64_t>(available > kMaxReply ? kMaxReply : available)};
}

std::optional<StorageReply> handleCall(std::string_view method, const StorageArgument& argument) {
    if (method != kAvailableBytesMethod) {
        return std::nullopt;
    }
    return getAvailableBytes(argument);
}

} // namespace lumadrop::win32::Win32FreeSpace
