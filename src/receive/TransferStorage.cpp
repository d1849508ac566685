/*
 * Puts the files of one transfer on disk in a way that can be undone. After open(), each file goes
 * through notePart, partCreated and store, with applyAttributes before store because store forgets
 * the part file's identity. The journal learns of a part file before it is created and of a final
 * name before the rename, while identities show whether a name still leads to the same file.
 * complete() or rollBack() ends the transfer by letting go of the folder handle, after which
 * openRoot, folderAt and store report an error.
 */
#include "receive/TransferStorage.h"

#include "core/Logging.h"
#include "core/PausePoint.h"
#include "platform/FolderHandle.h"
#include "receive/ServerLimits.h"

namespace lumadrop {

TransferStorage::~TransferStorage() = default;

// An empty directory stands for the save folder itself, so no slash is put in front: "" and
// "a.jpg" give "a.jpg", while "Photos/2024" and "a.jpg" give "Photos/2024/a.jpg".
QString TransferStorage::joined(const QString& directory, const QString& name) {
    return directory.isEmpty() ? name : directory + u'/' + name;
}

std::optional<FileSystemError> TransferStorage::open(const QString& folderPath) {
    std::optional<FileSystemError> error;
    std::shared_ptr<FolderHandle> folder = FolderHandle::open(folderPath, &error);
    if (!folder)
        return error;
    if (std::optional<FileSystemError> journalError = _journal.create(*folder, _transferId))
        return journalError;
    // Set last, so that isOpen() stays false when the journal cannot be created and open() can be
    // called again.
    _folder = std::move(folder);
    return std::nullopt;
}

QString TransferStorage::folderPath() const { return _folder ? _folder->path() : QString(); }

std::optional<FileSystemError> TransferStorage::openRoot(const QString& name, bool intoExisting, QString* local,
                                                         bool* merged) {
    *merged = false;
    if (!_folder)
        return FileSystemError{QStringLiteral("The transfer was rolled back"), std::nullopt, {}};
    // A folder merged into is not added to _createdFolders, so rollBack leaves it in place.
    if (intoExisting && _folder->subfolder(name, false)) {
        *local = name;
        *merged = true;
        return std::nullopt;
    }
    // With "Photos" and "Photos (2)" already there, the first two rounds report Existed and the
    // third makes "Photos (3)". Making the folder is itself the test, so no other program can take
    // the name between a look and the creation.
    for (int i = 1;; ++i) {
        const QString candidate = i == 1 ? name : name + QStringLiteral(" (%1)").arg(i);
        std::optional<FileSystemError> error;
        switch (_folder->makeFolder(candidate, &error)) {
        case FolderHandle::MakeOutcome::Existed:
            continue;
        case FolderHandle::MakeOutcome::Failed:
            return error;
        case FolderHandle::MakeOutcome::Created:
            // Journaled after it exists: a folder that was there before is never one the journal names.
            _createdFolders.append(candidate);
            // The folder is in the list by now, so rollBack still removes it when this note fails.
            if (std::optional<FileSystemError> journalError = _journal.noteFolder(candidate))
                return journalError;
            *local = candidate;
            return std::nullopt;
        }
    }
}

// Goes up by recursion and opens on the way back: "A/B/C" asks for "A/B", which asks for "A",
// which asks for "", the save folder. Each level is then opened through its parent's handle and
// cached under its path.
std::shared_ptr<FolderHandle> TransferStorage::folderAt(const QString& directory, bool create,
                                                        std::optional<FileSystemError>* error) {
    if (!_folder) {
        if (error)
            *error = FileSystemError{QStringLiteral("The transfer was rolled back"), std::nullopt, {}};
        return nullptr;
    }
    if (directory.isEmpty())
        return _folder;
    if (const auto open = _openFolders.constFind(directory); open != _openFolders.constEnd())
        return *open;
    const qsizetype slash = directory.lastIndexOf(u'/');
    const QString parentPath = slash < 0 ? QString() : directory.left(slash);
    const QString name = directory.mid(slash + 1);
    const std::shared_ptr<FolderHandle> parent = folderAt(parentPath, create, error);
    if (!parent)
        return nullptr;
    if (create) {
        switch (parent->makeFolder(name, error)) {
        case FolderHandle::MakeOutcome::Failed:
            return nullptr;
        case FolderHandle::MakeOutcome::Existed:
            break;
        case FolderHandle::MakeOutcome::Created:
            _createdFolders.append(directory);
            if (std::optional<FileSystemError> journalError = _journal.noteFolder(directory)) {
                if (error)
                    *error = journalError;
                return nullptr;
            }
            break;
        }
    }
    // Refused when the entry is a link or no folder: nothing is written outside the tree.
    std::shared_ptr<FolderHandle> opened = parent->subfolder(name, false, error);
    if (!opened)
        return nullptr;
    // Clearing drops the cache's references and no more: a handle that a caller or _partFolder
    // still shares stays open.
    if (_openFolders.size() >= ServerLimits::kMaxOpenTreeFolders)
        _openFolders.clear();
    _openFolders.insert(directory, opened);
    return opened;
}

// The old identity goes first. Until partCreated brings a new one, discardPart and applyAttributes
// leave the disk alone, so a foreign file that happens to have this name is not touched.
std::optional<FileSystemError> TransferStorage::notePart(const QString& directory, const QString& partName) {
    _partDirectory = directory;
    _partName = partName;
    _partIdentity.reset();
    std::optional<FileSystemError> error;
    _partFolder = folderAt(directory, true, &error);
    if (!_partFolder)
        return error.value_or(FileSystemError{QStringLiteral("Cannot open ") + directory, std::nullopt, {}});
    return _journal.notePart(joined(directory, partName));
}

void TransferStorage::partCreated(const QString& partName, const FileIdentity& identity) {
    _partName = partName;
    _partIdentity = identity;
}

void TransferStorage::discardPart() {
    // The name alone is no proof: the entry is removed when it is still the file partCreated
    // reported, and a different file now under that name stays.
    if (_partFolder && _partIdentity) {
        const std::optional<FileIdentity> current = _partFolder->identity(_partName);
        if (current && current->sameFile(*_partIdentity) && !_partFolder->remove(_partName))
            qCWarning(lcReceive) << "part file left behind:" << _partName;
    }
    _partName.clear();
    _partIdentity.reset();
}

// Both attributes are set by name, so the name must still lead to the created file. Called after
// store it does nothing, because the identity is gone.
void TransferStorage::applyAttributes(std::optional<qint64> modifiedMs, bool executable) {
    if (!_partFolder || !_partIdentity)
        return;
    const std::optional<FileIdentity> current = _partFolder->identity(_partName);
    if (!current || !current->sameFile(*_partIdentity))
        return;
    if (executable && !_partFolder->setOwnerExecutable(_partName))
        qCWarning(lcReceive) << "could not mark as executable:" << _partName;
    if (modifiedMs && !_partFolder->setModifiedTime(_partName, *modifiedMs))
        qCWarning(lcReceive) << "could not set the modification time of" << _partName;
}

TransferStorage::StoreOutcome TransferStorage::store(const QString& finalName, const FileIdentity& written,
                                                     FileSystemError* error) {
    auto fail = [error](const QString& message) {
        if (error)
            *error = FileSystemError{message, std::nullopt, {}};
        return StoreOutcome::Failed;
    };
    if (!_folder || !_partFolder)
        return fail(QStringLiteral("The transfer was rolled back"));
    const std::optional<FileIdentity> before = _partFolder->identity(_partName);
    if (!before || !before->sameFile(written))
        return fail(QStringLiteral("The part file was replaced while it was written"));
    // Noted before the rename, with both names and the identity, so that an interruption between
    // the two steps still leaves a record that covers the file under either name.
    if (std::optional<FileSystemError> journalError =
            _journal.noteStored(joined(_partDirectory, _partName), joined(_partDirectory, finalName), *before)) {
        if (error)
            *error = *journalError;
        return StoreOutcome::Failed;
    }
    switch (_partFolder->renameNoReplace(_partName, finalName, error)) {
    case FileSystemOps::RenameOutcome::Done:
        break;
    case FileSystemOps::RenameOutcome::TargetExists:
        // The part file's name and identity are kept here, so the caller can try again with
        // another final name.
        return StoreOutcome::NameTaken;
    case FileSystemOps::RenameOutcome::Failed:
        return StoreOutcome::Failed;
    }
    // A part file swapped between the check and the rename would now carry the final name.
    const std::optional<FileIdentity> after = _partFolder->identity(finalName);
    _partName.clear();
    _partIdentity.reset();
    if (!after || !after->sameFile(written))
        return fail(QStringLiteral("The part file was replaced while it was stored"));
    // Reached once the entry under the final name has proved to be the written file; rollBack
    // deletes from this list, so nothing unproven may enter it.
    _stored.append(Stored{_partDirectory, finalName, *before});
    return StoreOutcome::Done;
}

// The journal goes last, so an interrupted rollback leaves it behind for the cleanup at the next
// server start. _folder is released after everything that reaches the disk through it, and a
// second call finds it null and returns.
void TransferStorage::rollBack() {
    if (!_folder)
        return;
    discardPart();
    for (const Stored& file : std::as_const(_stored)) {
        if (const std::shared_ptr<FolderHandle> in = folderAt(file.directory, false))
            in->removeIfUnchanged(file.name, file.identity);
        PausePoint::reach("rollback");
    }
    _stored.clear();
    _openFolders.clear();
    _partFolder.reset();
    // Children before their parents; a folder that holds anything else stays.
    for (auto it = _createdFolders.crbegin(); it != _createdFolders.crend(); ++it) {
        const qsizetype slash = it->lastIndexOf(u'/');
        if (const std::shared_ptr<FolderHandle> parent = folderAt(slash < 0 ? QString() : it->left(slash), false))
            parent->removeEmptyFolder(it->mid(slash + 1));
        _openFolders.clear();
    }
    _createdFolders.clear();
    _journal.remove(*_folder);
    _folder.reset();
}

// Once _folder is released, a later rollBack returns at once and the stored files stay.
void TransferStorage::complete() {
    if (_folder)
        _journal.remove(*_folder);
    _stored.clear();
    _createdFolders.clear();
    _openFolders.clear();
    _partFolder.reset();
    _folder.reset();
}

} // namespace lumadrop
