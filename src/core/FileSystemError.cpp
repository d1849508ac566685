/*
 * Pairs a caller's message with an errno value and the system's text for it, decoded from the
 * local 8-bit encoding.
 */
#include "core/FileSystemError.h"

#include <cerrno>
#include <cstring>

namespace lumadrop {

FileSystemError FileSystemError::fromErrno(const QString& message, int errnoValue) {
    return FileSystemError{message, errnoValue, QString::fromLocal8Bit(std::strerror(errnoValue))};
}

FileSystemError FileSystemError::fromLastOsError(const QString& message) { return fromErrno(message, errno); }

} // namespace lumadrop
