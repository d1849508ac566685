/*
 * Lays out an accepted folder transfer on disk before its files are sent. prepare opens the
 * storage if needed, picks a local name for each top-level folder, creates the listed folders and
 * collects the files that might be there already. With such files, findPresent hashes them on a
 * pool thread and the result returns to the server's thread; without them, preparation finishes
 * within the call. Both ways end in finishPreparing, and errors on the way end in fail. Each of
 * these sets request->prepared, which the sender's poll waits for.
 */
#include "receive/TreeArrival.h"

#include "core/Logging.h"
#include "platform/FolderHandle.h"
#include "protocol/LocalTransferPolicy.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/TransferStorage.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace lumadrop {

namespace {

// Without a slash indexOf gives -1, and left(-1) returns the whole string: "Photos/2024" gives
// "Photos", and "Photos" stays "Photos".
QString firstComponent(const QString& path) { return path.left(path.indexOf(u'/')); }

// Reports the error unless the session was cancelled, then undoes what was written. Declining
// replaces the earlier acceptance, which is what registerAcceptedTransfer checks after prepare
// returns.
void fail(WinLocalServerService& server, const IncomingRequestPtr& request,
          const WinLocalServerService::SessionPtr& session, const FileSystemError& error) {
    if (!session->cancelled) {
        Q_EMIT server.transferFailed(TransferFailedEvent{
            session->transferId,
            LocalTransferPolicy::isInsufficientStorageError(error) ? TransferFailedEvent::Reason::StorageFull
                                                                   : TransferFailedEvent::Reason::CannotWrite,
            error.osMessage.isEmpty() ? error.message : error.message + QStringLiteral(": ") + error.osMessage});
    }
    server.registry().rollBack(session->transferId, session);
    // The sender's next poll reads "declined": nothing of the tree could be written.
    request->declineForCapacity();
    request->prepared = true;
}

void finishPreparing(WinLocalServerService& server, const IncomingRequestPtr& request,
                     const WinLocalServerService::SessionPtr& session, const QList<int>& present) {
    LocalTransferSession& s = *session;
    // Files already there count as received, both in bytes and in number, so progress starts from
    // them. With 5 files of which 2 are present, filesCompleted becomes 2 and the transfer stays
    // open for the other 3.
    for (const int index : present) {
        const TransferFileInfo& file = s.files[index];
        s.completedNames.insert(file.key());
        s.bytesReceived += file.size;
    }
    s.filesCompleted += int(present.size());
    s.alreadyThere = int(present.size());
    s.prepared = true;
    request->present = present;
    request->prepared = true;
    server.registry().touch(session);
    if (s.filesCompleted < s.files.size())
        return;
    // Everything is already there: the transfer is complete before any byte.
    server.registry().completeSession(s.transferId, session);
    // The progress event takes the index of a file, not a count: with 5 files complete it is 4,
    // matching the last key in the list.
    Q_EMIT server.receiveProgress(ReceiveProgress{s.transferId, s.bytesReceived, s.totalSize(), s.filesCompleted - 1,
                                                  int(s.files.size()), s.files.constLast().key()});
    Q_EMIT server.transferComplete(
        TransferCompleteEvent{s.transferId, s.files, s.savedPaths, s.totalSize(), s.rootPaths, s.alreadyThere});
}

} // namespace

void TreeArrival::prepare(WinLocalServerService& server, const IncomingRequestPtr& request,
                          const WinLocalServerService::SessionPtr& session) {
    const std::shared_ptr<TransferStorage> storage = server.registry().storage(session->transferId);
    if (!storage)
        return;
    if (!storage->isOpen()) {
        const std::optional<QString> folder = server.saveDirectory().current();
        if (!folder)
            return fail(server, request, session,
                        FileSystemError{QStringLiteral("No folder to save received files in"), std::nullopt, {}});
        if (std::optional<FileSystemError> error = storage->open(*folder))
            return fail(server, request, session, *error);
    }

    // Top-level folders in the order the sender listed them.
    QStringList roots;
    // Listed folders come first, then roots that appear in file paths alone: folders "Photos/2024"
    // and "Docs" with a file "Notes/a.txt" give Photos, Docs, Notes.
    for (const QString& folder : std::as_const(session->folders)) {
        if (!roots.contains(firstComponent(folder)))
            roots.append(firstComponent(folder));
    }
    for (const TransferFileInfo& file : std::as_const(session->files)) {
        if (file.path && !roots.contains(firstComponent(*file.path)))
            roots.append(firstComponent(*file.path));
    }
    QSet<QString> merged;
    for (const QString& root : std::as_const(roots)) {
        QString local;
        bool into = false;
        if (std::optional<FileSystemError> error = storage->openRoot(root, session->intoExisting, &local, &into))
            return fail(server, request, session, *error);
        // Keeps the sender's name beside the one used here, for example "Photos" and "Photos (2)".
        // The merged set holds the sender's name too, because it is compared with the sender's
        // paths below.
        session->roots.insert(root, local);
        session->rootPaths.append(storage->folder().filePath(local));
        if (into)
            merged.insert(root);
    }
    // Creates listed folders even when no file goes into them; folderAt adds missing parents, so
    // the order of the list does not matter.
    for (const QString& folder : std::as_const(session->folders)) {
        std::optional<FileSystemError> error;
        if (!storage->folderAt(session->localFolder(folder), true, &error))
            return fail(server, request, session, error.value_or(FileSystemError{folder, std::nullopt, {}}));
    }

    QList<Candidate> candidates;
    for (qsizetype i = 0; i < session->files.size(); ++i) {
        const TransferFileInfo& file = session->files[i];
        // A root that was newly made cannot hold any of the files yet, so the search is limited to
        // merged roots and to files that came with a digest.
        if (file.path && file.sha256 && merged.contains(firstComponent(*file.path))) {
            candidates.append(
                Candidate{int(i), session->localDirectory(*file.path), file.name, file.size, *file.sha256});
        }
    }
    // Nothing to hash, so the transfer is ready before prepare returns.
    if (candidates.isEmpty())
        return finishPreparing(server, request, session, {});

    auto* watcher = new QFutureWatcher<QList<int>>(&server);
    QPointer<WinLocalServerService> guard(&server);
    // Connected before setFuture, so that a quick worker's finished signal is not missed. With the
    // server as context, the handler runs in the server's thread, where the session and the
    // request may be changed.
    QObject::connect(watcher, &QFutureWatcher<QList<int>>::finished, &server, [guard, watcher, request, session] {
        const QList<int> present = watcher->result();
        watcher->deleteLater();
        // A session cancelled during the hashing must not be marked as prepared or completed.
        if (!guard || session->cancelled)
            return;
        finishPreparing(*guard, request, session, present);
    });
    // The worker gets a shared folder handle and a copy of the candidates, so it never touches the
    // session or the server, and the handle outlives a rollback that happens meanwhile.
    watcher->setFuture(QtConcurrent::run([folder = storage->sharedFolder(), candidates] {
        QList<int> present = findPresent(folder, candidates);
        // Pool threads outlive their tasks; this frees the state OpenSSL keeps for the thread.
        OPENSSL_thread_stop();
        return present;
    }));
}

// Errs towards sending: a candidate that cannot be opened, read or hashed is left out of the
// result, and the sender then transfers that file as usual.
QList<int> TreeArrival::findPresent(const std::shared_ptr<FolderHandle>& saveFolder,
                                    const QList<Candidate>& candidates) {
    QList<int> present;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return present;
    // The files of one folder come together in a manifest: keep the last folder open.
    QString openPath;
    std::shared_ptr<FolderHandle> open;
    for (const Candidate& candidate : candidates) {
        // A failed walk leaves open null, so the next candidate walks again even if its directory
        // is the same. The same test starts the first walk when the directory is empty and equals
        // the initial openPath.
        if (!open || openPath != candidate.directory) {
            open = saveFolder;
            openPath = candidate.directory;
            for (const QString& name : candidate.directory.split(u'/', Qt::SkipEmptyParts)) {
                open = open->subfolder(name, false);
                if (!open)
                    break;
            }
            if (!open)
                continue;
        }
        const std::optional<FileIdentity> there = open->identity(candidate.name);
        // The size is compared first because it spares reading and hashing a file that cannot
        // match.
        if (!there || there->size != candidate.size)
            continue;
        if (EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
            break;
        qint64 read = 0;
        const bool whole = open->readAll(candidate.name, [&](const char* data, qsizetype size) {
            read += size;
            // Stops as soon as the file yields more than the announced size, so one that grows
            // during the reading is not followed to its end.
            return read <= candidate.size && EVP_DigestUpdate(context.get(), data, std::size_t(size)) == 1;
        });
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The byte count is checked again because the file may have shrunk since its size was
        // read. The next round's init resets the context, so it can be reused after a mismatch.
        if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || !whole || read != candidate.size)
            continue;
        // toHex writes lower-case digits and the comparison is exact, so a digest sent in upper
        // case does not match.
        if (QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex() == candidate.sha256.toLatin1())
            present.append(candidate.index);
    }
    return present;
}

} // namespace lumadrop
