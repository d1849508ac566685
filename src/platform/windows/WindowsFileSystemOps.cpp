#include "platform/FileSystemOps.h"

#include <QDir>
#include <QFileInfo>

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

bool FileSystemOps::ensurePrivateFolder(const QString& path) {
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Under the user's local application data the folder inherits an access list of that user alone.
    if (!CreateDirectoryW(wide(native), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND &&
        QDir().mkpath(QFileInfo(native).absolutePath()))
        CreateDirectoryW(wide(native), nullptr);
    const DWORD attributes = GetFileAttributesW(wide(native));
    // A junction or symbolic link in its place could lead the installer's bytes elsewhere.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace lumadrop
