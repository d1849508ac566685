/*
 * Writes a newly created hidden file through a memory buffer, reporting each failure as a message
 * with the Windows error code and text. create() must succeed before write(); small pieces gather
 * in the buffer, large ones go straight to the handle. close() writes what is still buffered,
 * records the file's identity and gives up the handle. A null handle means "not open" throughout.
 */
#include "platform/PartFile.h"

#include "platform/FolderHandle.h"

#include <windows.h>

namespace lumadrop {

namespace {

FileSystemError lastError(const QString& message) {
    // Read first, since FormatMessageW and the later calls may overwrite the thread's last error.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    FileSystemError error{message, int(code), text ? QString::fromWCharArray(text).trimmed() : QString()};
    // FormatMessageW allocated the text, so it is released here once copied; LocalFree accepts the
    // null left when no text was found.
    LocalFree(text);
    return error;
}

} // namespace

PartFile::~PartFile() {
    // Only releases the handle: bytes still in the buffer reach the file through close(), not from
    // here.
    if (_handle)
        CloseHandle(_handle);
}

bool PartFile::isOpen() const { return _handle != nullptr; }

namespace {

FileIdentity identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return {};
    // Windows splits 64-bit numbers into two 32-bit halves: a size with high half 1 and low half 5
    // becomes 4294967301.
    return FileIdentity{
        quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
        qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) * 100};
}

} // namespace

std::optional<FileSystemError> PartFile::create(const FolderHandle& folder, const QString& name) {
    // The folder handle is held without FILE_SHARE_DELETE, so the path cannot be swapped meanwhile.
    const QString path = folder.filePath(name);
    _path = path;
    // CREATE_NEW fails on any existing entry; FILE_FLAG_OPEN_REPARSE_POINT keeps a link from being followed.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, which is not null; returning before
    // the assignment keeps isOpen() false.
    if (handle == INVALID_HANDLE_VALUE)
        return lastError("Cannot create " + path);
    _handle = handle;
    _identity = identityOf(handle);
    _buffer.reserve(kBufferSize);
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::write(const char* data, qsizetype size) {
    // Flushing before a direct write as well keeps the bytes in call order; otherwise a large
    // block would overtake smaller ones still buffered.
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
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so one call is given at most 1 GiB: a 2.5 GiB block
        // needs at least three rounds. Advancing by the count actually written also covers a short
        // write.
        const DWORD chunk = DWORD(std::min<qsizetype>(size, 1 << 30));
        if (!WriteFile(_handle, data, chunk, &written, nullptr))
            return lastError("Cannot write " + _path);
        data += written;
        size -= written;
    }
    return std::nullopt;
}

std::optional<FileSystemError> PartFile::close() { return close(std::nullopt, false); }

std::optional<FileSystemError> PartFile::close(std::optional<qint64> modifiedMs, bool) {
    // Closing a file that is not open, or was closed before, succeeds and does nothing.
    if (!_handle)
        return std::nullopt;
    if (modifiedMs) {
        // After the last write, which would move the time again. Windows runs files by extension, not by a bit.
        if (std::optional<FileSystemError> error = _flush()) {
            CloseHandle(_handle);
            _handle = nullptr;
            return error;
        }
        // Shifts Unix milliseconds to the 1601 epoch and converts them to 100 ns ticks: 0 becomes
        // 116444736000000000.
        const quint64 ticks = quint64(*modifiedMs + 11'644'473'600'000LL) * 10'000ULL;
        FILETIME written{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
        SetFileTime(_handle, nullptr, nullptr, &written);
    }
    // Finds the buffer empty if a time was set above, so nothing is written after it.
    std::optional<FileSystemError> error = _flush();
    // Taken after the last write so that the size is final, and while the handle is still open to
    // be queried.
    _identity = identityOf(_handle);
    if (!CloseHandle(_handle) && !error)
        error = lastError("Cannot close " + _path);
    _handle = nullptr;
    return error;
}

} // namespace lumadrop
