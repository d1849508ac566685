/*
 * Path-based file operations on Linux system calls, which act on a link at the end of the path
 * rather than on what it points to. Results come back as return values; renameNoReplace() can also
 * fill in an error.
 */
#include "platform/FileSystemOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadrop {

FileSystemOps::RenameOutcome FileSystemOps::renameNoReplace(const QString& from, const QString& to,
                                                            FileSystemError* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return RenameOutcome::Done;
    if (errno == EEXIST)
        return RenameOutcome::TargetExists;
    // These two codes can mean that the flag is not supported; another failure, such as a missing
    // source, goes straight to Failed.
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without RENAME_NOREPLACE: a hard link refuses an existing target too.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return RenameOutcome::Done;
        }
        if (errno == EEXIST)
            return RenameOutcome::TargetExists;
    }
    if (error)
        *error = FileSystemError::fromLastOsError("Cannot rename " + from + " to " + to);
    return RenameOutcome::Failed;
}

// A dangling link counts as an entry, since lstat does not look at its target.
bool FileSystemOps::entryExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool FileSystemOps::removeEntry(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

bool FileSystemOps::ensurePrivateFolder(const QString& path) {
    // Cleaned: a trailing slash would make lstat follow a link.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray name = QFile::encodeName(clean);
    // mkpath makes only the parents, so that the folder itself is still made with mode 0700.
    if (::mkdir(name.constData(), 0700) != 0 && errno == ENOENT && QDir().mkpath(QFileInfo(clean).absolutePath()))
        ::mkdir(name.constData(), 0700);
    // The verdict rests on what is there now, whether or not it was made here: the user's own
    // folder with mode 0755 is refused, as its group and other bits leave 0055.
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace lumadrop
