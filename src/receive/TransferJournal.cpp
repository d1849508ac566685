/*
 * Keeps a text log of what one transfer puts into the save folder and replays it to undo that
 * transfer. While a transfer runs, create() opens the log, the note calls turn a Record into a
 * line through encode() and push it out through _append(), and remove() ends it. After an
 * interruption undo() needs just the folder and the journal's name: it reads the lines back with
 * decode(), finds the paths with resolve() and deletes what still matches. encode() and decode()
 * have to agree on field order and count.
 */
#include "receive/TransferJournal.h"

#include "core/Logging.h"
#include "platform/FolderHandle.h"
#include "protocol/LocalTransferPolicy.h"
#include "protocol/TreePathRules.h"

#include <QRegularExpression>

namespace lumadrop {

namespace {

// Shared by journals and part files, so the ending tells them apart: ".journal" or ".part".
const QString kPrefix = QStringLiteral(".lumadrop-");
// Transfer identifiers are lower-case version 4 UUIDs.
const QString kIdPattern = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// Names never hold tabs or line breaks: manifest names refuse control characters.
QByteArray field(const QString& text) { return text.toUtf8(); }

} // namespace

QString TransferJournal::fileName(const QString& transferId) { return kPrefix + transferId + u".journal"; }

// The whole name has to match and the prefix's dot is taken literally, so a part file, or a
// journal name with text added before or after it, is refused.
bool TransferJournal::isJournalName(const QString& name) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kPrefix) + kIdPattern + QStringLiteral("\\.journal")));
    return pattern.match(name).hasMatch();
}

// The index keeps the files of one transfer apart: index 3 ends the name in "-3.part".
QString TransferJournal::partFileName(const QString& transferId, int fileIndex) {
    return kPrefix + transferId + u'-' + QString::number(fileIndex) + u".part";
}

bool TransferJournal::isPartFileName(const QString& name) {
    return LocalTransferPolicy::isReceiverOwnName(name) && name.endsWith(u".part");
}

// remove() later looks the journal up by _name, so it has to stay the name the file was created
// under.
std::optional<FileSystemError> TransferJournal::create(const FolderHandle& folder, const QString& transferId) {
    _name = fileName(transferId);
    return _file.create(folder, _name);
}

// Tabs separate the fields and a line feed ends the record. A part or folder record has two
// fields, a stored one seven: device 5, inode 77, size 1024 and time 9 give stored, 5, 77, 1024,
// 9, part name, final name.
QByteArray TransferJournal::encode(const Record& record) {
    if (record.kind == Record::Kind::part)
        return "part\t" + field(record.partName) + '\n';
    if (record.kind == Record::Kind::folder)
        return "folder\t" + field(record.partName) + '\n';
    const FileIdentity& written = record.written;
    return "stored\t" + QByteArray::number(written.device) + '\t' + QByteArray::number(written.inode) + '\t' +
           QByteArray::number(written.size) + '\t' + QByteArray::number(written.modifiedNs) + '\t' +
           field(record.partName) + '\t' + field(record.finalName) + '\n';
}

QList<TransferJournal::Record> TransferJournal::decode(const QByteArray& content) {
    QList<Record> records;
    // The line feed after the last record leaves an empty piece at the end of the split; it has
    // one field and matches no kind.
    for (const QByteArray& line : content.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2 && fields[0] == "part") {
            records.append({Record::Kind::part, QString::fromUtf8(fields[1]), {}, {}});
        } else if (fields.size() == 2 && fields[0] == "folder") {
            records.append({Record::Kind::folder, QString::fromUtf8(fields[1]), {}, {}});
        } else if (fields.size() == 7 && fields[0] == "stored") {
            const FileIdentity written{fields[1].toULongLong(), fields[2].toULongLong(), fields[3].toLongLong(),
                                       fields[4].toLongLong()};
            records.append({Record::Kind::stored, QString::fromUtf8(fields[5]), QString::fromUtf8(fields[6]), written});
        }
    }
    return records;
}

std::optional<FileSystemError> TransferJournal::notePart(const QString& partName) {
    return _append(encode({Record::Kind::part, partName, {}, {}}));
}

std::optional<FileSystemError> TransferJournal::noteFolder(const QString& path) {
    return _append(encode({Record::Kind::folder, path, {}, {}}));
}

std::optional<FileSystemError> TransferJournal::noteStored(const QString& partName, const QString& finalName,
                                                           const FileIdentity& written) {
    return _append(encode({Record::Kind::stored, partName, finalName, written}));
}

// No error means that the record was both written and flushed, so callers can go on to the step
// that depends on it.
std::optional<FileSystemError> TransferJournal::_append(const QByteArray& record) {
    if (std::optional<FileSystemError> error = _file.write(record.constData(), record.size()))
        return error;
    return _file.flush();
}

// The identity has to be read while the file is open, because the entry found under the name after
// closing is compared with it. Another file that has since taken the name stays, and a failed
// deletion is just logged.
void TransferJournal::remove(const FolderHandle& folder) {
    if (!_file.isOpen())
        return;
    const FileIdentity identity = _file.identity();
    _file.close();
    // Only the journal this transfer created: its device and inode tell.
    const std::optional<FileIdentity> current = folder.identity(_name);
    if (current && current->sameFile(identity) && !folder.remove(_name))
        qCWarning(lcReceive) << "journal left behind:" << _name;
}

// A null handle has two meanings, told apart by the name: "harbour.jpg" gives null and
// "harbour.jpg", while a path that fails gives null and an empty name. Callers therefore test the
// name before they use the handle. The last part of the path is not checked here.
std::pair<std::shared_ptr<FolderHandle>, QString> TransferJournal::resolve(const FolderHandle& folder,
                                                                           const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {nullptr, path};
    const QString directory = path.left(slash);
    // Only the portable names a tree is made of; the walk never follows a link.
    if (TreePathRules::check(directory))
        return {nullptr, QString()};
    std::shared_ptr<FolderHandle> current;
    for (const QString& name : directory.split(u'/')) {
        // The first name is opened from the save folder, a later one from the handle just reached;
        // a missing level ends the walk.
        current = (current ? *current : folder).subfolder(name, false);
        if (!current)
            return {nullptr, QString()};
    }
    return {current, path.mid(slash + 1)};
}

void TransferJournal::undo(const FolderHandle& folder, const QString& journalName) {
    const std::optional<QByteArray> content = folder.readSmallFile(journalName, kMaxJournalBytes);
    if (!content)
        return;
    // Folders wait until the files are gone, since one that still holds a file would not be empty.
    QStringList createdFolders;
    // A file that got as far as its rename has a part record and then a stored one. If the process
    // died before the rename, the first deletes the part file and the second finds nothing; if it
    // died after, the first finds nothing and the second deletes the final file.
    for (const Record& record : decode(*content)) {
        if (record.kind == Record::Kind::folder) {
            createdFolders.prepend(record.partName);
            continue;
        }
        const auto [partFolder, part] = resolve(folder, record.partName);
        if (part.isEmpty())
            continue;
        const FolderHandle& in = partFolder ? *partFolder : folder;
        // A part record carries no identity, so the name pattern guards the deletion. The identity
        // look-up lets a part file that is already gone pass without a warning.
        if (record.kind == Record::Kind::part) {
            // Created after this record, so a plain file of that name is the transfer's own.
            if (isPartFileName(part) && in.identity(part) && !in.remove(part))
                qCWarning(lcReceive) << "part file of an interrupted transfer left behind:" << part;
        } else {
            // The record comes before the rename: the file is under one of its two names.
            const auto [finalFolder, finalName] = resolve(folder, record.finalName);
            if (!finalName.isEmpty())
                (finalFolder ? *finalFolder : folder).removeIfUnchanged(finalName, record.written);
            in.removeIfUnchanged(part, record.written);
        }
    }
    // Deepest first (they were created top down); one that holds anything else stays.
    for (const QString& path : std::as_const(createdFolders)) {
        // resolve() checks the directories above the entry but not the entry itself, and "Photos"
        // has none above it, so the name is checked here.
        const auto [parent, name] = resolve(folder, path);
        if (!name.isEmpty() && !TreePathRules::check(name))
            (parent ? *parent : folder).removeEmptyFolder(name);
    }
    // The journal goes last, so that an undo cut short can run again from the same records.
    if (!folder.remove(journalName))
        qCWarning(lcReceive) << "journal of an interrupted transfer left behind:" << journalName;
}

} // namespace lumadrop
