// Builds only on Windows. There is no openat on Win32: the folder is pinned instead by holding a
// handle to it without FILE_SHARE_DELETE (it cannot be renamed, removed or replaced by a junction
// while open), and entries are opened with FILE_FLAG_OPEN_REPARSE_POINT so no link is followed.
#include "platform/FolderHandle.h"

#include <QDir>

#include <windows.h>

namespace lumadrop {

namespace {

// Works because wchar_t has 16 bits on Windows and utf16() ends in a null. The pointer lives only
// as long as the string: a temporary, as in wide(filePath(name)), lasts until the end of the call
// it is passed to, so the result must not be stored.
const wchar_t* wide(const QString& path) { return reinterpret_cast<const wchar_t*>(path.utf16()); }

// Backup semantics let this open folders too, and a link is opened as itself, so readAll() and
// identity() check the attributes afterwards. Everything is shared, to keep out of other programs'
// way. The caller closes the handle.
HANDLE openEntry(const QString& path, DWORD access) {
    return CreateFileW(wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

// Ends the pin on the folder. open() and subfolder() build an object only around a valid handle,
// so there is no check here.
FolderHandle::~FolderHandle() { CloseHandle(reinterpret_cast<HANDLE>(_native)); }

// Creates missing parents as well and accepts a folder that exists. Unlike subfolder(), it follows
// a link at the path itself, as FILE_FLAG_OPEN_REPARSE_POINT is not given. On failure it returns
// null and fills error if the caller passed one.
std::shared_ptr<FolderHandle> FolderHandle::open(const QString& path, std::optional<FileSystemError>* error) {
    if (!QDir().mkpath(path)) {
        if (error)
            *error = FileSystemError{"Cannot create " + path, int(GetLastError()), QString()};
        return nullptr;
    }
    HANDLE handle =
        CreateFileW(wide(QDir::toNativeSeparators(path)), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = FileSystemError{"Cannot open " + path, int(GetLastError()), QString()};
        return nullptr;
    }
    return std::shared_ptr<FolderHandle>(new FolderHandle(path, reinterpret_cast<qintptr>(handle)));
}

std::shared_ptr<FolderHandle> FolderHandle::subfolder(const QString& name, bool create,
                                                      std::optional<FileSystemError>* error) const {
    // This folder is held without FILE_SHARE_DELETE, so the path below it cannot be swapped meanwhile.
    const QString path = QDir::toNativeSeparators(filePath(name));
    // An existing entry is fine here even if it is a file, because its kind is checked after
    // opening.
    if (create && !CreateDirectoryW(wide(path), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        if (error)
            *error = FileSystemError{"Cannot create " + path, int(GetLastError()), QString()};
        return nullptr;
    }
    HANDLE handle =
        CreateFileW(wide(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = FileSystemError{"Cannot open " + path, int(GetLastError()), QString()};
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Asked of the open handle rather than the path, so the entry checked is the entry kept. A
    // junction carries the directory attribute as well as the reparse one, which is why both are
    // tested.
    if (!GetFileInformationByHandle(handle, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(handle);
        if (error)
            *error = FileSystemError{"Not a folder: " + path, int(ERROR_DIRECTORY), QString()};
        return nullptr;
    }
    return std::shared_ptr<FolderHandle>(new FolderHandle(filePath(name), reinterpret_cast<qintptr>(handle)));
}

// Existed means the name is taken, by a folder or by a file: Windows reports ERROR_ALREADY_EXISTS
// for both.
FolderHandle::MakeOutcome FolderHandle::makeFolder(const QString& name, std::optional<FileSystemError>* error) const {
    const QString path = QDir::toNativeSeparators(filePath(name));
    if (CreateDirectoryW(wide(path), nullptr))
        return MakeOutcome::Created;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return MakeOutcome::Existed;
    if (error)
        *error = FileSystemError{"Cannot create " + path, int(GetLastError()), QString()};
    return MakeOutcome::Failed;
}

bool FolderHandle::removeEmptyFolder(const QString& name) const {
    // RemoveDirectoryW refuses a folder that holds anything; a junction is only unlinked, never entered.
    return RemoveDirectoryW(wide(QDir::toNativeSeparators(filePath(name))));
}

bool FolderHandle::setModifiedTime(const QString& name, qint64 modifiedMs) const {
    HANDLE handle = openEntry(filePath(name), FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // FILETIME counts 100 ns steps from 1601; the Unix epoch is 11 644 473 600 s later.
    const quint64 ticks = quint64(modifiedMs + 11'644'473'600'000LL) * 10'000ULL;
    // For modifiedMs 0 the ticks are 11,644,473,600,000 * 10,000 = 116,444,736,000,000,000, or
    // 0x019DB1DED53E8000: the high half is 0x019DB1DE, the low half 0xD53E8000.
    FILETIME written{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    // The null pointers leave the creation and last access times as they are.
    const bool done = SetFileTime(handle, nullptr, nullptr, &written);
    CloseHandle(handle);
    return done;
}

bool FolderHandle::setOwnerExecutable(const QString&) const {
    // Windows runs a file by its extension, not by a bit.
    return true;
}

// Hands the file to chunk in blocks of up to 262,144 bytes; 600,000 bytes on disk arrive as
// 262,144, 262,144 and 75,712. The buffer is reused, so chunk must copy what it wants to keep. The
// result is false when opening or reading fails, the entry is a folder or link, or chunk returns
// false to stop; chunk may have had part of the file by then. An empty file gives true without a
// call.
bool FolderHandle::readAll(const QString& name,
                           const std::function<bool(const char* data, qsizetype size)>& chunk) const {
    HANDLE handle = openEntry(filePath(name), GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = GetFileInformationByHandle(handle, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    QByteArray block(256 * 1024, Qt::Uninitialized);
    while (ok) {
        DWORD read = 0;
        if (!ReadFile(handle, block.data(), DWORD(block.size()), &read, nullptr))
            ok = false;
        else if (read == 0)
            break;
        else
            ok = chunk(block.constData(), qsizetype(read));
    }
    CloseHandle(handle);
    return ok;
}

// Expects a name relative to the folder: QDir::filePath() returns an absolute one unchanged and
// does not resolve "..".
QString FolderHandle::filePath(const QString& name) const { return QDir(_path).filePath(name); }

// A link counts by itself, even when its target is gone. Any failure to read the attributes gives
// false.
bool FolderHandle::exists(const QString& name) const {
    return GetFileAttributesW(wide(filePath(name))) != INVALID_FILE_ATTRIBUTES;
}

// Gives a value for plain files only; folders, links and failures yield nullopt. Windows delivers
// the file index and the size as 32-bit halves: a high part of 1 and a low part of 2 join to
// 4,294,967,298.
std::optional<FileIdentity> FolderHandle::identity(const QString& name) const {
    HANDLE handle = openEntry(filePath(name), FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<FileIdentity> identity;
    if (GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        identity = FileIdentity{
            quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
            qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) * 100};
    }
    CloseHandle(handle);
    return identity;
}

FileSystemOps::RenameOutcome FolderHandle::renameNoReplace(const QString& from, const QString& to,
                                                           FileSystemError* error) const {
    return FileSystemOps::renameNoReplace(filePath(from), filePath(to), error);
}

// removeEntry() resets the attributes first, since DeleteFileW refuses a read-only file.
bool FolderHandle::remove(const QString& name) const { return FileSystemOps::removeEntry(filePath(name)); }

bool FolderHandle::removeIfUnchanged(const QString& name, const FileIdentity& expected) const {
    // Opened for deletion without sharing, the file cannot change between the check and the delete.
    HANDLE handle = CreateFileW(wide(filePath(name)), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Also the way out when another program has the file open for reading or writing, as this open
    // shares nothing.
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool removed = false;
    // identity() opens the file a second time, which works despite the exclusive handle because it
    // asks for attributes only, and Windows applies sharing limits to read, write and delete
    // access. A nullopt never equals expected, so an unreadable identity keeps the file.
    if (identity(name) == expected) {
        // Only marks the file; it goes when the handle is closed below.
        FILE_DISPOSITION_INFO disposition{TRUE};
        removed = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    }
    CloseHandle(handle);
    return removed;
}

// Lists files and folders alike, in whatever order the file system gives. An empty list can also
// mean that the search failed.
QStringList FolderHandle::entries() const {
    QStringList names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(wide(filePath(QStringLiteral("*"))), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already delivered an entry, so the body runs before the next one is
    // fetched.
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::optional<QByteArray> FolderHandle::readSmallFile(const QString& name, qint64 maxBytes) const {
    HANDLE handle = openEntry(filePath(name), GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<QByteArray> content;
    LARGE_INTEGER size{};
    // The limit is inclusive: with maxBytes 1024 a file of 1025 bytes gives nullopt and is not
    // read at all. An empty file gives an empty array, which is not nullopt.
    if (GetFileSizeEx(handle, &size) && size.QuadPart <= maxBytes) {
        QByteArray bytes(qsizetype(size.QuadPart), Qt::Uninitialized);
        DWORD read = 0;
        // The file may shrink after its size was taken, so only the bytes read are kept; what is
        // added meanwhile does not fit the buffer and is left out.
        if (ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr))
            content = bytes.left(qsizetype(read));
    }
    CloseHandle(handle);
    return content;
}

} // namespace lumadrop
