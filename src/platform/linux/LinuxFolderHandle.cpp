/*
 * Works on the entries of one folder through an open descriptor, so a handle stays with the same
 * folder even if that is renamed or another takes its place. open() makes and opens the top
 * folder, subfolder() steps down from one handle to a new one, and each handle closes its own
 * descriptor. Entry names are resolved against _native without following a link of that name;
 * _path only serves to build paths as text. Failures come back as return values, with an error
 * filled in where the method takes one.
 */
#include "platform/FolderHandle.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadrop {

namespace {

int fd(qintptr native) { return int(native); }

// The time becomes one count of nanoseconds, 2 s and 5 ns giving 2000000005, so two writes within
// the same second can still be told apart.
FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace

FolderHandle::~FolderHandle() { ::close(fd(_native)); }

std::shared_ptr<FolderHandle> FolderHandle::open(const QString& path, std::optional<FileSystemError>* error) {
    if (!QDir().mkpath(path)) {
        if (error)
            *error = FileSystemError::fromLastOsError("Cannot create " + path);
        return nullptr;
    }
    // Unlike in subfolder(), a link at the end of this path is followed, as long as it leads to a
    // folder.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        if (error)
            *error = FileSystemError::fromLastOsError("Cannot open " + path);
        return nullptr;
    }
    return std::shared_ptr<FolderHandle>(new FolderHandle(path, handle));
}

std::shared_ptr<FolderHandle> FolderHandle::subfolder(const QString& name, bool create,
                                                      std::optional<FileSystemError>* error) const {
    const QByteArray entry = QFile::encodeName(name);
    // An existing entry of any type passes here; the open below settles whether it is a folder.
    // The process's umask cuts down the mode 0777.
    if (create && ::mkdirat(fd(_native), entry.constData(), 0777) != 0 && errno != EEXIST) {
        if (error)
            *error = FileSystemError::fromLastOsError("Cannot create " + filePath(name));
        return nullptr;
    }
    // O_NOFOLLOW: a link of that name fails (ELOOP) instead of leading elsewhere.
    const int handle = ::openat(fd(_native), entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        if (error)
            *error = FileSystemError::fromLastOsError("Cannot open " + filePath(name));
        return nullptr;
    }
    return std::shared_ptr<FolderHandle>(new FolderHandle(filePath(name), handle));
}

FolderHandle::MakeOutcome FolderHandle::makeFolder(const QString& name, std::optional<FileSystemError>* error) const {
    if (::mkdirat(fd(_native), QFile::encodeName(name).constData(), 0777) == 0)
        return MakeOutcome::Created;
    // Says only that the name is taken, be it by a folder, a file or a link.
    if (errno == EEXIST)
        return MakeOutcome::Existed;
    if (error)
        *error = FileSystemError::fromLastOsError("Cannot create " + filePath(name));
    return MakeOutcome::Failed;
}

bool FolderHandle::removeEmptyFolder(const QString& name) const {
    // rmdir removes neither a link nor a folder that holds anything.
    return ::unlinkat(fd(_native), QFile::encodeName(name).constData(), AT_REMOVEDIR) == 0;
}

bool FolderHandle::setModifiedTime(const QString& name, qint64 modifiedMs) const {
    // Whole seconds rounded down, so that times before 1970 keep a non-negative fraction.
    const qint64 seconds = modifiedMs / 1000 - (modifiedMs % 1000 < 0 ? 1 : 0);
    // The first slot, the access time, is left as it is. For -1500 ms the seconds are -1 - 1 = -2
    // and the rest is -1500 + 2000 = 500 ms, that is 500000000 ns.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {time_t(seconds), long(modifiedMs - seconds * 1000) * 1'000'000}};
    return ::utimensat(fd(_native), QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::setOwnerExecutable(const QString& name) const {
    const int file = ::openat(fd(_native), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info {};
    // Type and mode are read from the open file, not by name, so the file checked is the file
    // changed. Adding the owner's bit turns 0644 into 0744.
    const bool done =
        ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(file, (info.st_mode & 07777) | S_IXUSR) == 0;
    ::close(file);
    return done;
}

bool FolderHandle::readAll(const QString& name,
                           const std::function<bool(const char* data, qsizetype size)>& chunk) const {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the S_ISREG test then
    // refuses it.
    const int file =
        ::openat(fd(_native), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    // The block is reused for each read, so chunk must take what it needs before it returns. An
    // empty file succeeds without a call, and after a failure part of the data may already have
    // been delivered.
    QByteArray block(256 * 1024, Qt::Uninitialized);
    while (ok) {
        const ssize_t got = ::read(file, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else
            ok = chunk(block.constData(), qsizetype(got));
    }
    ::close(file);
    return ok;
}

QString FolderHandle::filePath(const QString& name) const { return QDir(_path).filePath(name); }

bool FolderHandle::exists(const QString& name) const {
    struct stat info {};
    return ::fstatat(fd(_native), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<FileIdentity> FolderHandle::identity(const QString& name) const {
    struct stat info {};
    // Links and folders have no identity, so removeIfUnchanged() leaves them alone.
    if (::fstatat(fd(_native), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

FileSystemOps::RenameOutcome FolderHandle::renameNoReplace(const QString& from, const QString& to,
                                                           FileSystemError* error) const {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int dir = fd(_native);
    if (::renameat2(dir, source.constData(), dir, target.constData(), RENAME_NOREPLACE) == 0)
        return FileSystemOps::RenameOutcome::Done;
    if (errno == EEXIST)
        return FileSystemOps::RenameOutcome::TargetExists;
    // Folders cannot be hard linked, so without support for the flag a folder's rename ends as
    // Failed.
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without RENAME_NOREPLACE: a hard link refuses an existing target too.
        if (::linkat(dir, source.constData(), dir, target.constData(), 0) == 0) {
            ::unlinkat(dir, source.constData(), 0);
            return FileSystemOps::RenameOutcome::Done;
        }
        if (errno == EEXIST)
            return FileSystemOps::RenameOutcome::TargetExists;
    }
    if (error)
        *error = FileSystemError::fromLastOsError("Cannot rename " + from + " to " + to);
    return FileSystemOps::RenameOutcome::Failed;
}

bool FolderHandle::remove(const QString& name) const {
    return ::unlinkat(fd(_native), QFile::encodeName(name).constData(), 0) == 0;
}

bool FolderHandle::removeIfUnchanged(const QString& name, const FileIdentity& expected) const {
    // Linux cannot unlink by descriptor: the check and the unlink are as close as they can be.
    const std::optional<FileIdentity> current = identity(name);
    // False covers a missing file, a changed one and a failed unlink alike.
    return current && *current == expected && remove(name);
}

QStringList FolderHandle::entries() const {
    QStringList names;
    // Opened anew rather than duplicated: a duplicate would share the read position, and a second
    // listing would start where the first ended.
    const int copy = ::openat(fd(_native), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    // On success dir owns the descriptor and closedir closes it; on failure it is still ours to
    // close.
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<QByteArray> FolderHandle::readSmallFile(const QString& name, qint64 maxBytes) const {
    const int file =
        ::openat(fd(_native), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> content;
    // A file of exactly maxBytes is still read. A larger one gives none, while an empty one gives
    // empty content.
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        // A read may return less than asked, so it goes on from done up to the size fstat saw;
        // bytes appended since then are not read.
        while (done < bytes.size()) {
            const ssize_t got = ::read(file, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // Drops the unfilled tail when the file has become shorter since fstat.
        bytes.truncate(done);
        content = std::move(bytes);
    }
    ::close(file);
    return content;
}

} // namespace lumadrop
