#pragma once

#include "core/FileSystemError.h"
#include "platform/FileIdentity.h"
#include "receive/TransferJournal.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace lumadrop {

class FolderHandle;

// What one accepted transfer has put into its save folder: the folder, opened once when the first
// file arrives and used for every later file; the journal; the folders it created, the files stored
// so far and the part file being written. Undoing it removes only files that are still the ones it
// wrote, and only the folders it created once they are empty again.
//
// A file of a received tree lives in a folder below the save folder, named by its path relative to it
// ("Photos (2)/2024"); every level is walked as a handle of its own, so no link leads out of the tree.
class TransferStorage {
public:
    enum class StoreOutcome { Done, NameTaken, Failed };

    explicit TransferStorage(QString transferId) : _transferId(std::move(transferId)) {}
    ~TransferStorage();
    TransferStorage(const TransferStorage&) = delete;
    TransferStorage& operator=(const TransferStorage&) = delete;

    std::optional<FileSystemError> open(const QString& folderPath);
    bool isOpen() const { return _folder != nullptr; }
    const FolderHandle& folder() const { return *_folder; }
    std::shared_ptr<FolderHandle> sharedFolder() const { return _folder; }
    QString folderPath() const;

    // Where a folder of the tree called `name` arrives: into the folder of that name when asked to and one
    // is there (merged is then true), otherwise in a new folder "name", "name (2)", … made for it. `local`
    // is the name used.
    std::optional<FileSystemError> openRoot(const QString& name, bool intoExisting, QString* local, bool* merged);
    // The folder at a path below the save folder ("" is the save folder itself), with the missing levels
    // created (and journaled) when asked. Null with the error when a level is missing, a link or no folder.
    std::shared_ptr<FolderHandle> folderAt(const QString& directory, bool create,
                                           std::optional<FileSystemError>* error = nullptr);

    // Journals the part file (in `directory` below the save folder) before it is created.
    std::optional<FileSystemError> notePart(const QString& directory, const QString& partName);
    std::optional<FileSystemError> notePart(const QString& partName) { return notePart(QString(), partName); }
    void partCreated(const QString& partName, const FileIdentity& identity);
    // Removes the part file (only the one created) and forgets it.
    void discardPart();
    // The written part file takes the sender's modification time and execute bit; failures leave it as it is.
    void applyAttributes(std::optional<qint64> modifiedMs, bool executable);
    // Gives the written part file its final name, after checking that it is still the file written,
    // and checks the result again. NameTaken: an entry appeared at finalName; the part file stays.
    StoreOutcome store(const QString& finalName, const FileIdentity& written, FileSystemError* error);
    // The folder the part file is in.
    const FolderHandle* partFolder() const { return _partFolder.get(); }

    // Removes every stored file that is still unchanged, the part file, the folders created, the journal.
    void rollBack();
    // The transfer is complete: its files stay and the journal goes.
    void complete();

private:
    struct Stored {
        QString directory;
        QString name;
        FileIdentity identity;
    };
    static QString joined(const QString& directory, const QString& name);

    QString _transferId;
    std::shared_ptr<FolderHandle> _folder;
    TransferJournal _journal;
    QList<Stored> _stored;
    QStringList _createdFolders; // in the order created, parents first
    // A few open levels of the tree; closed when it grows, so a wide tree never holds many descriptors.
    QHash<QString, std::shared_ptr<FolderHandle>> _openFolders;
    QString _partDirectory;
    std::shared_ptr<FolderHandle> _partFolder;
    QString _partName;
    std::optional<FileIdentity> _partIdentity;
};

} // namespace lumadrop
