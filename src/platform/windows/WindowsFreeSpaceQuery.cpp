/*
 * Asks the Win32 layer how many bytes the caller may still use at a path, passed as UTF-8; any
 * failure becomes nullopt.
 */
#include "platform/FreeSpaceQuery.h"

#include "platform/windows/win32/Win32FreeSpace.h"

namespace lumadrop {

std::optional<qint64> FreeSpaceQuery::availableBytes(const QString& path) {
    const win32::Win32FreeSpace::StorageReply reply = win32::Win32FreeSpace::getAvailableBytes(path.toStdString());
    if (!reply.ok())
        return std::nullopt;
    return qint64(reply.value());
}

} // namespace lumadrop
