#pragma once

#include "core/FileSystemError.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumadrop {

// A file being received: created exclusively (never through a symbolic link) and written through
// a buffer so that small network chunks do not each cost a system call. Large pieces skip the
// buffer: copying them would cost more than the call it saves.
class PartFile {
public:
    static constexpr qsizetype kBufferSize = 1024 * 1024;
    static constexpr qsizetype kDirectWriteSize = 64 * 1024;

    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    std::optional<FileSystemError> create(const QString& path);
    std::optional<FileSystemError> write(const char* data, qsizetype size);
    // Flushes and closes; reports a failure of either.
    std::optional<FileSystemError> close();
    bool isOpen() const;

private:
    std::optional<FileSystemError> _flush();
    std::optional<FileSystemError> _writeAll(const char* data, qsizetype size);

    QString _path;
    QByteArray _buffer;
#ifdef Q_OS_WIN
    void* _handle = nullptr;
#else
    int _fd = -1;
#endif
};

} // namespace lumadrop
