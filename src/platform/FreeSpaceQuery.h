#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// Free bytes on the volume holding path that the current user may use, or none when the system
// refuses the query (missing path, volume not ready).
class FreeSpaceQuery {
public:
    static std::optional<qint64> availableBytes(const QString& path);
};

} // namespace lumadrop
