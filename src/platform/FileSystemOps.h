#pragma once

#include "core/FileSystemError.h"

#include <QString>

#include <optional>

namespace lumadrop {

class FileSystemOps {
public:
    enum class RenameOutcome { Done, TargetExists, Failed };

    // Moves from to to, but never over an existing entry (POSIX rename would replace it silently).
    static RenameOutcome renameNoReplace(const QString& from, const QString& to, FileSystemError* error = nullptr);
    // True when any entry, a dangling symbolic link included, exists at path.
    static bool entryExists(const QString& path);
    // Removes a file or symbolic link (not its target); false when nothing was removed.
    static bool removeEntry(const QString& path);
    // Makes the folder (only the user may enter it) when it is missing, then true only when it is a real
    // folder of this user that nobody else can reach: never a link planted in its place.
    static bool ensurePrivateFolder(const QString& path);
};

} // namespace lumadrop
