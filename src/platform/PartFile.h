#pragma once

#include "core/FileSystemError.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumadrop {

class FolderHandle;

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

    // Creates the file `name` in folder; fails when any entry of that name exists.
    std::optional<FileSystemError> create(const FolderHandle& folder, const QString& name);
    std::optional<FileSystemError> write(const char* data, qsizetype size);
    // Hands the buffered bytes to the system (no sync to the disk).
    std::optional<FileSystemError> flush() { return _flush(); }
    // Flushes and closes; reports a failure of either.
    std::optional<FileSystemError> close();
    // The same, giving the file a modification time (milliseconds since the epoch) and its owner the right to
    // run it on the way, through the open file rather than its name. Failing to set either is not an error.
    std::optional<FileSystemError> close(std::optional<qint64> modifiedMs, bool executable);
    bool isOpen() const;
    // The file written: device and inode from creation on, size and modification time once closed.
    const FileIdentity& identity() const { return _identity; }

private:
    std::optional<FileSystemError> _flush();
    std::optional<FileSystemError> _writeAll(const char* data, qsizetype size);

    QString _path;
    QByteArray _buffer;
    FileIdentity _identity;
#ifdef Q_OS_WIN
    void* _handle = nullptr;
#else
    int _fd = -1;
#endif
};

} // namespace lumadrop
