#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumadrop::win32::Win32Utf {

// Strict conversions: any malformed sequence (overlong forms, surrogates encoded in UTF-8, truncated
// sequences, unpaired UTF-16 surrogates) yields nullopt instead of U+FFFD, so a damaged path can never
// silently name a different file. Embedded NULs are kept.
std::optional<std::wstring> toUtf16(std::string_view utf8);
std::optional<std::string> toUtf8(std::wstring_view utf16);

} // namespace lumadrop::win32::Win32Utf
