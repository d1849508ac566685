#include "platform/FreeSpaceQuery.h"

#include <QFile>

#include <sys/statvfs.h>

namespace lumadrop {

std::optional<qint64> FreeSpaceQuery::availableBytes(const QString& path) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail: blocks available to unprivileged users (not f_bfree, which counts the root reserve).
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace lumadrop
