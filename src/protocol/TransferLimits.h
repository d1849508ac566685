#pragma once

#include <QtGlobal>

namespace lumadrop::TransferLimits {

inline constexpr int kMaxFilesPerManifest = 1024;
inline constexpr qint64 kMaxFileSize = 107'374'182'400;     // 100 GiB
inline constexpr qint64 kMaxTransferSize = 107'374'182'400; // 100 GiB in all
inline constexpr int kMaxFileNameUtf8Bytes = 255;
inline constexpr int kMaxTypeUtf8Bytes = 255;
inline constexpr qint64 kMaxRequestBodyBytes = 262'144;     // 256 KiB
inline constexpr qint64 kFreeSpaceMarginBytes = 67'108'864; // 64 MiB

// A request that carries folders. One request body still holds at most 256 KiB, which bounds what one
// request can list; these bound the tree itself. A tree of 100 000 files is a large photo library, and the
// receiver keeps about 300 bytes per entry while the transfer runs.
inline constexpr int kMaxTreeFiles = 100'000;
inline constexpr int kMaxTreeFolders = 100'000;

} // namespace lumadrop::TransferLimits
