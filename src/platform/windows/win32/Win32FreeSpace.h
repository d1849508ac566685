#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumadrop::win32::Win32FreeSpace {

inline constexpr std::string_view kChannelName = "com.orvane.lumadrop/storage";
inline constexpr std::string_view kAvailableBytesMethod = "getAvailableBytes";

inline constexpr std::string_view kInvalidPathCode = "INVALID_PATH";
inline constexpr std::string_view kPathRequiredMessage = "A storage path is required";
inline constexpr std::string_view kPathNotUtf8Message = "The storage path is not valid UTF-8";
inline constexpr std::string_view kQueryFailedCode = "STORAGE_QUERY_FAILED";
inline constexpr std::string_view kQueryFailedMessage = "Windows could not query the destination volume";

// The method call's argument as the channel decoded it: absent, a text (its UTF-8 bytes, unchecked), or a
// value of any other type.
struct NoArgument {};
struct NonTextArgument {};
using StorageArgument = std::variant<NoArgument, std::string, NonTextArgument>;

struct StorageError {
    std::string code;
    std::string message;
    bool operator==(const StorageError&) const = default;
};

struct StorageReply {
    std::variant<std::int64_t, StorageError> outcome;

    bool ok() const { return std::holds_alternative<std::int64_t>(outcome); }
    std::int64_t value() const { return std::get<std::int64_t>(outcome); }
    const StorageError& error() const { return std::get<StorageError>(outcome); }
};

// Free bytes available to the calling user (quotas included) on the volume holding the given folder.
StorageReply getAvailableBytes(const StorageArgument& argument);

// Dispatches one call on the storage channel; nullopt means the method is not implemented.
std::optional<StorageReply> handleCall(std::string_view method, const StorageArgument& argument);

} // namespace lumadrop::win32::Win32FreeSpace
