/*
 * Converts between UTF-8 and UTF-16 with the two Windows conversion calls. Each function calls its
 * API twice: first without a buffer to measure the result, then into a string of exactly that
 * size. The strict flags make malformed input fail in the measuring call, which ends in nullopt.
 */
#include "Win32Utf.h"

#include <windows.h>

#include <climits>

namespace lumadrop::win32::Win32Utf {

std::optional<std::wstring> toUtf16(std::string_view utf8) {
    if (utf8.empty()) {
        // Handled first because the Windows call rejects a length of zero, and its 0 would read as
        // a failure below.
        return std::wstring();
    }
    // The API takes its length as an int, so a longer text would not survive the cast below.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int inputLength = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inputLength, nullptr, 0);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    const int written =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inputLength, result.data(), needed);
    if (written != needed) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> toUtf8(std::wstring_view utf16) {
    if (utf16.empty()) {
        return std::string();
    }
    if (utf16.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int inputLength = static_cast<int>(utf16.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), inputLength, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::string result(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), inputLength, result.data(),
                                            needed, nullptr, nullptr);
    if (written != needed) {
        return std::nullopt;
    }
    return result;
}

} // namespace lumadrop::win32::Win32Utf
