#include "receive/TransferStorage.h"

#include "core/Logging.h"
#include "core/PausePoint.h"
#include "platform/FolderHandle.h"

namespace lumadrop {

TransferStorage::~TransferStorage() = default;

std::optional<FileSystemError> TransferStorage::open(const QString& folderPath) {
    std::optional<FileSystemError> error;
    std::shared_ptr<FolderHandle> folder = FolderHandle::open(folderPath, &error);
    if (!folder)
        return error;
    if (std::optional<FileSystemError> journalError = _journal.create(*folder, _transferId))
        return journalError;
    _folder = std::move(folder);
    return std::nullopt;
}

QString TransferStorage::folderPath() const { return _folder ? _folder->path() : QString(); }

std::optional<FileSystemError> TransferStorage::notePart(const QString& partName) {
    _partName = partName;
    _partIdentity.reset();
    return _journal.notePart(partName);
}

void TransferStorage::partCreated(const QString& partName, const FileIdentity& identity) {
    _partName = partName;
    _partIdentity = identity;
}

void TransferStorage::discardPart() {
    if (_folder && _partIdentity) {
        const std::optional<FileIdentity> current = _folder->identity(_partName);
        if (current && current->sameFile(*_partIdentity) && !_folder->remove(_partName))
            qCWarning(lcReceive) << "part file left behind:" << _partName;
    }
    _partName.clear();
    _partIdentity.reset();
}

TransferStorage::StoreOutcome TransferStorage::store(const QString& finalName, const FileIdentity& written,
                                                     FileSystemError* error) {
    auto fail = [error](const QString& message) {
        if (error)
            *error = FileSystemError{message, std::nullopt, {}};
        return StoreOutcome::Failed;
    };
    if (!_folder)
        return fail(QStringLiteral("The transfer was rolled back"));
    const std::optional<FileIdentity> before = _folder->identity(_partName);
    if (!before || !before->sameFile(written))
        return fail(QStringLiteral("The part file was replaced while it was written"));
    if (std::optional<FileSystemError> journalError = _journal.noteStored(_partName, finalName, *before)) {
        if (error)
            *error = *journalError;
        return StoreOutcome::Failed;
    }
    switch (_folder->renameNoReplace(_partName, finalName, error)) {
    case FileSystemOps::RenameOutcome::Done:
        break;
    case FileSystemOps::RenameOutcome::TargetExists:
        return StoreOutcome::NameTaken;
    case FileSystemOps::RenameOutcome::Failed:
        return StoreOutcome::Failed;
    }
    // A part file swapped between the check and the rename would now carry the final name.
    const std::optional<FileIdentity> after = _folder->identity(finalName);
    _partName.clear();
    _partIdentity.reset();
    if (!after || !after->sameFile(written))
        return fail(QStringLiteral("The part file was replaced while it was stored"));
    _stored.append(Stored{finalName, *before});
    return StoreOutcome::Done;
}

void TransferStorage::rollBack() {
    if (!_folder)
        return;
    discardPart();
    for (const Stored& file : std::as_const(_stored)) {
        _folder->removeIfUnchanged(file.name, file.identity);
        PausePoint::reach("rollback");
    }
    _stored.clear();
    _journal.remove(*_folder);
    _folder.reset();
}

void TransferStorage::complete() {
    if (_folder)
        _journal.remove(*_folder);
    _stored.clear();
    _folder.reset();
}

} // namespace lumadrop
