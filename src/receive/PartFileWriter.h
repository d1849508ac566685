#pragma once

#include "core/FileSystemError.h"
#include "platform/PartFile.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <openssl/evp.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace lumadrop {

class FolderHandle;

// Writes a received file into its part file and hashes it on a worker, so that the event loop only
// decrypts and copies. Bytes are taken in order on the loop, gathered into blocks and handed over
// through a bounded queue; every outcome comes back to the loop as a queued call.
class PartFileWriter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<FileSystemError> error;
        QByteArray digest;     // raw SHA-256, empty when not hashing
        FileIdentity identity; // the file as closed
    };

    explicit PartFileWriter(QObject* parent = nullptr);
    ~PartFileWriter() override;

    std::optional<FileSystemError> create(const FolderHandle& folder, const QString& name, bool hash);
    // Device and inode of the file created.
    const FileIdentity& identity() const { return _file.identity(); }
    void write(QByteArrayView data);
    // More bytes wait for the worker than the bound allows: stop feeding; roomAvailable() follows.
    bool isFull();
    // The first failure of the worker, if any (also announced by failed()).
    std::optional<FileSystemError> error() const;
    // Writes what is left and closes the file; `done` runs on the loop unless discard() comes first.
    void finish(std::function<void(const Outcome&)> done);
    // Drops what has not been written yet and closes the file. Waits for the block the worker holds.
    void discard();

Q_SIGNALS:
    void roomAvailable();
    void failed(const lumadrop::FileSystemError& error);

private:
    void _push();
    void _startWorker();
    void _work();
    void _onWorkerNews();
    void _complete();

    // Shared with the worker: everything below the mutex is guarded by it, except the file and the
    // digest, which belong to the worker while it runs and to the loop otherwise.
    mutable std::mutex _mutex;
    std::deque<QByteArray> _queue;
    std::vector<QByteArray> _spare;
    qsizetype _unwritten = 0;
    bool _running = false;
    bool _stop = false;
    bool _finishing = false;
    std::optional<FileSystemError> _error;
    PartFile _file;
    EVP_MD_CTX* _digest = nullptr;

    // Loop only.
    QByteArray _block;
    QFuture<void> _job;
    std::function<void(const Outcome&)> _onDone;
    bool _waitingForRoom = false;
    bool _reportedError = false;
    bool _open = false;
};

} // namespace lumadrop
