#pragma once

#include "core/FileSystemError.h"
#include "platform/FileIdentity.h"
#include "receive/TransferJournal.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace lumadrop {

class FolderHandle;

// What one accepted transfer has put into its save folder: the folder, opened once when the first
// file arrives and used for every later file; the journal; the files stored so far and the part
// file being written. Undoing it removes only files that are still the ones it wrote.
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
    QString folderPath() const;

    // Journals the part file before it is created.
    std::optional<FileSystemError> notePart(const QString& partName);
    void partCreated(const QString& partName, const FileIdentity& identity);
    // Removes the part file (only the one created) and forgets it.
    void discardPart();
    // Gives the written part file its final name, after checking that it is still the file written,
    // and checks the result again. NameTaken: an entry appeared at finalName; the part file stays.
    StoreOutcome store(const QString& finalName, const FileIdentity& written, FileSystemError* error);

    // Removes every stored file that is still unchanged, the part file and the journal.
    void rollBack();
    // The transfer is complete: its files stay and the journal goes.
    void complete();

private:
    struct Stored {
        QString name;
        FileIdentity identity;
    };

    QString _transferId;
    std::shared_ptr<FolderHandle> _folder;
    TransferJournal _journal;
    QList<Stored> _stored;
    QString _partName;
    std::optional<FileIdentity> _partIdentity;
};

} // namespace lumadrop
