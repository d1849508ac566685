/*
 * Asks Windows how many bytes the calling user may still use at a path, disk quotas included;
 * nullopt on failure.
 */
#include "platform/FreeSpaceQuery.h"

#include <windows.h>

namespace lumadrop {

std::optional<qint64> FreeSpaceQuery::availableBytes(const QString& path) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(reinterpret_cast<const wchar_t*>(path.utf16()), &available, &total, &free))
        return std::nullopt;
    return qint64(available.QuadPart);
}

} // namespace lumadrop
