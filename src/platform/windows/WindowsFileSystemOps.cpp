#include "platform/FileSystemOps.h"

#include <windows.h>

namespace lumadrop {

namespace {
const wchar_t* wide(const QString& path) { return reinterpret_cast<const wchar_t*>(path.utf16()); }
} // namespace

FileSystemOps::RenameOutcome FileSystemOps::renameNoReplace(const QString& from, const QString& to,
                                                            FileSystemError* error) {
    // Without MOVEFILE_REPLACE_EXISTING Windows refuses an existing target.
    if (MoveFileExW(wide(from), wide(to), MOVEFILE_WRITE_THROUGH)) {
        SetFileAttributesW(wide(to), FILE_ATTRIBUTE_NORMAL);
        return RenameOutcome::Done;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return RenameOutcome::TargetExists;
    if (error)
        *error = FileSystemError{"Cannot rename " + from + " to " + to, int(code), QString()};
    return RenameOutcome::Failed;
}

bool FileSystemOps::entryExists(const QString& path) {
    return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystemOps::removeEntry(const QString& path) {
    SetFileAttributesW(wide(path), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide(path)) != 0;
}

} // namespace lumadrop
