#include "platform/PartFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumadrop {

PartFile::~PartFile() {
    if (_fd >= 0)
        ::close(_fd);
}

bool PartFile::isOpen() const { return _fd >= 0; }

std::optional<FileSystemError> PartFile::create(const QString& path) {
    _path = path;
    _fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (_fd < 0)
        return FileSystemError::fromLastOsError("Cannot create " + path);
    _buffer.reserve(kBufferSize);
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::write(const char* data, qsizetype size) {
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
        data += written;
        size -= written;
    }
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::close() {
    if (_fd < 0)
        return std::nullopt;
    std::optional<FileSystemError> error = _flush();
    if (::close(_fd) != 0 && !error)
        error = FileSystemError::fromLastOsError("Cannot close " + _path);
    _fd = -1;
    return error;
}

} // namespace lumadrop
