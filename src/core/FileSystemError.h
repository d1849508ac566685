#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// A failed file operation: what was attempted, and the operating system's code and text if any.
struct FileSystemError {
    QString message;
    std::optional<int> osCode;
    QString osMessage;

    // Captures errno (POSIX) or GetLastError() (Windows) with its system text.
    static FileSystemError fromLastOsError(const QString& message);
    static FileSystemError fromErrno(const QString& message, int errnoValue);
};

} // namespace lumadrop
