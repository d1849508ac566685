#pragma once

#include "core/FileSystemError.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystemOps.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumadrop {

// An open folder that every operation is relative to. Once open it stays the same folder even if
// its path is renamed or replaced by a symbolic link, and no operation follows a link inside it:
// names are single entries of this folder, never paths.
class FolderHandle {
public:
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    // Creates the folder (with missing parents) when needed, then opens it.
    static std::shared_ptr<FolderHandle> open(const QString& path, std::optional<FileSystemError>* error = nullptr);

    // The folder of that name inside this one, created first when asked; refused (null, with the error)
    // when the entry is a symbolic link, a junction or anything but a folder. It is a handle of its own, so a
    // tree is walked one level at a time and never through a link.
    std::shared_ptr<FolderHandle> subfolder(const QString& name, bool create,
                                            std::optional<FileSystemError>* error = nullptr) const;

    enum class MakeOutcome { Created, Existed, Failed };
    // Creates an empty folder of that name; Existed when any entry of that name is already there (what
    // it is, subfolder() tells).
    MakeOutcome makeFolder(const QString& name, std::optional<FileSystemError>* error = nullptr) const;
    // Removes the folder of that name only while it is empty; never a link, never its content.
    bool removeEmptyFolder(const QString& name) const;
    // The modification time of a plain file of this folder, in milliseconds since the epoch.
    bool setModifiedTime(const QString& name, qint64 modifiedMs) const;
    // Lets the owner run a plain file of this folder; nothing to do where files carry no such bit.
    bool setOwnerExecutable(const QString& name) const;
    // Streams a plain file's content to `chunk` in order, never through a link; false when it cannot be read
    // or `chunk` asks to stop.
    bool readAll(const QString& name, const std::function<bool(const char* data, qsizetype size)>& chunk) const;

    const QString& path() const { return _path; }
    QString filePath(const QString& name) const;
    // Linux: the directory descriptor; Windows: the directory HANDLE.
    qintptr native() const { return _native; }

    // True when any entry, a dangling symbolic link included, has this name.
    bool exists(const QString& name) const;
    // The identity of a plain file of that name; none for anything else (links included).
    std::optional<FileIdentity> identity(const QString& name) const;
    FileSystemOps::RenameOutcome renameNoReplace(const QString& from, const QString& to,
                                                 FileSystemError* error = nullptr) const;
    // Removes the entry (a link, not its target); false when nothing was removed.
    bool remove(const QString& name) const;
    // Removes a plain file only while it is still the given file, unchanged.
    bool removeIfUnchanged(const QString& name, const FileIdentity& expected) const;
    // The names of the folder's direct entries.
    QStringList entries() const;
    // The whole content of a plain file of at most maxBytes; none otherwise.
    std::optional<QByteArray> readSmallFile(const QString& name, qint64 maxBytes) const;

private:
    FolderHandle(QString path, qintptr native) : _path(std::move(path)), _native(native) {}

    QString _path;
    qintptr _native;
};

} // namespace lumadrop
