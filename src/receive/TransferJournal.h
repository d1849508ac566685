#pragma once

#include "core/FileSystemError.h"
#include "platform/FileIdentity.h"
#include "platform/PartFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace lumadrop {

class FolderHandle;

// A hidden file beside the part files that lists what one transfer is putting into the save
// folder, from before each part file is created until the transfer completes or is rolled back.
// A receiver killed at any moment finds it at its next start and undoes the transfer. Records are
// handed to the system one by one (a killed process loses none of them); they are not synced to the
// disk, which would cost small files their speed.
class TransferJournal {
public:
    // Undoing a journal that names more than this many files is not attempted: no transfer has them.
    static constexpr qint64 kMaxJournalBytes = 8 * 1024 * 1024;

    // One line of a journal: a part file about to be created, a written part file about to be
    // renamed to its final name, or a folder the transfer created. Names are relative to the save folder:
    // a file of a received tree is "Photos/2024/harbour.jpg".
    struct Record {
        enum class Kind { part, stored, folder };
        Kind kind = Kind::part;
        QString partName;  // the folder's path for a folder record
        QString finalName; // stored only
        FileIdentity written;

        bool operator==(const Record&) const = default;
    };
    static QByteArray encode(const Record& record);
    // The records of a journal's content, in order; lines that are no record (a torn last line
    // included) are skipped.
    static QList<Record> decode(const QByteArray& content);

    static QString fileName(const QString& transferId);
    static bool isJournalName(const QString& name);
    // The hidden part file of a transfer's file; senders cannot use such names (the manifest check
    // refuses them), so a part file is always this receiver's own.
    static QString partFileName(const QString& transferId, int fileIndex);
    static bool isPartFileName(const QString& name);

    std::optional<FileSystemError> create(const FolderHandle& folder, const QString& transferId);
    bool isOpen() const { return _file.isOpen(); }
    // Before the part file is created.
    std::optional<FileSystemError> notePart(const QString& partName);
    // After the transfer created a folder (never one that was there before).
    std::optional<FileSystemError> noteFolder(const QString& path);
    // Before the written part file is renamed to finalName.
    std::optional<FileSystemError> noteStored(const QString& partName, const QString& finalName,
                                              const FileIdentity& written);
    // Closes and deletes the journal (the transfer is complete or fully undone).
    void remove(const FolderHandle& folder);

    // Removes every file the journal lists that is still the file the transfer wrote, then the
    // folders it created while they are empty, then the journal itself.
    static void undo(const FolderHandle& folder, const QString& journalName);
    // The folder that holds a journal name ("Photos/2024/harbour.jpg": the handle of Photos/2024, or null
    // for the save folder itself) and the entry's own name; an empty name when the path cannot be walked.
    static std::pair<std::shared_ptr<FolderHandle>, QString> resolve(const FolderHandle& folder, const QString& path);

private:
    std::optional<FileSystemError> _append(const QByteArray& record);

    PartFile _file;
    QString _name;
};

} // namespace lumadrop
