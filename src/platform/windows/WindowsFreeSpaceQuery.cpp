#include "platform/FreeSpaceQuery.h"

#include "platform/windows/win32/WinFreeSpace.h"

namespace lumadrop {

std::optional<qint64> FreeSpaceQuery::availableBytes(const QString& path) {
    const WinFreeSpace::StorageReply reply = WinFreeSpace::getAvailableBytes(path.toStdString());
    if (!reply.ok())
        return std::nullopt;
    return qint64(reply.value());
}

} // namespace lumadrop
