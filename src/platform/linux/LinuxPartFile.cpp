/*
 * Creates a new file inside an opened folder and writes it through a memory buffer, so that many
 * small writes cost few system calls. create() has to succeed before write(); close() then flushes
 * the rest and records the file's final identity. A negative _fd means that no file is open.
 */
#include "platform/PartFile.h"

#include "platform/FolderHandle.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadrop {

// Bytes still in the buffer are dropped here: close() has to be called first to keep them.
PartFile::~PartFile() {
    if (_fd >= 0)
        ::close(_fd);
}

bool PartFile::isOpen() const { return _fd >= 0; }

namespace {

FileIdentity identityOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {};
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileSystemError> PartFile::create(const FolderHandle& folder, const QString& name) {
    _path = folder.filePath(name);
    // Opening relative to the folder's descriptor stays in that folder even if its path is renamed
    // meanwhile. O_EXCL makes an existing name, a link included, fail instead of being
    // overwritten.
    _fd = ::openat(int(folder.native()), QFile::encodeName(name).constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (_fd < 0)
        return FileSystemError::fromLastOsError("Cannot create " + _path);
    _identity = identityOf(_fd);
    _buffer.reserve(kBufferSize);
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::write(const char* data, qsizetype size) {
    // Flushing before a direct write keeps the byte order: a large block must not overtake smaller
    // ones still buffered.
    if (_buffer.size() + size > kBufferSize || size >= kDirectWriteSize) {
        if (auto error = _flush())
            return error;
    }
    if (size >= kDirectWriteSize)
        return _writeAll(data, size);
    _buffer.append(data, size);
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::_flush() {
    if (auto error = _writeAll(_buffer.constData(), _buffer.size()))
        return error;
    // Unlike clear(), this keeps the reserved memory for the next writes.
    _buffer.resize(0);
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::_writeAll(const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FileSystemError::fromLastOsError("Cannot write " + _path);
        }
        // The system may take fewer bytes than asked: 60 of 100 leaves 40 for the next round.
        data += written;
        size -= written;
    }
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::close() { return close(std::nullopt, false); }

std::optional<FileSystemError> PartFile::close(std::optional<qint64> modifiedMs, bool executable) {
    if (_fd < 0)
        return std::nullopt;
    if (modifiedMs || executable) {
        // After the last write, which would move the time again.
        std::optional<FileSystemError> error = _flush();
        struct stat info {};
        // Keeps the present permission bits and adds execute for the owner: 0644 becomes 0744.
        if (!error && executable && ::fstat(_fd, &info) == 0)
            ::fchmod(_fd, (info.st_mode & 07777) | S_IXUSR);
        if (!error && modifiedMs) {
            // Rounds down, as the nanoseconds must not be negative: -1500 ms becomes -2 s plus
            // 500,000,000 ns.
            const qint64 seconds = *modifiedMs / 1000 - (*modifiedMs % 1000 < 0 ? 1 : 0);
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {time_t(seconds), long(*modifiedMs - seconds * 1000) * 1'000'000}};
            ::futimens(_fd, times);
        }
        if (error) {
            ::close(_fd);
            _fd = -1;
            return error;
        }
    }
    std::optional<FileSystemError> error = _flush();
    // Needs the descriptor still open, and comes after the flush and the time change so that size
    // and time are final.
    _identity = identityOf(_fd);
    if (::close(_fd) != 0 && !error)
        error = FileSystemError::fromLastOsError("Cannot close " + _path);
    _fd = -1;
    return error;
}

} // namespace lumadrop
