/*
 * Gathers bytes into blocks on the event loop and has one worker at a time hash and write them in
 * order. write fills _block, _push queues it and starts a worker if none runs, and the worker
 * posts _onWorkerNews, which emits the signals or completes a finish. create has to succeed first;
 * finish or discard ends the writing.
 */
#include "receive/PartFileWriter.h"

#include "receive/ServerLimits.h"

#include <QtConcurrent>

namespace lumadrop {

namespace {

// Pausing above 4 MiB but resuming at 2 MiB keeps the feeding from stopping and starting with
// every block.
constexpr qsizetype kResumeBelow = ServerLimits::kMaxUnwrittenBytes / 2;

} // namespace

PartFileWriter::PartFileWriter(QObject* parent) : QObject(parent) {}

PartFileWriter::~PartFileWriter() {
    // The worker uses this object, so it has to be done before the digest and the members go.
    discard();
    if (_digest)
        EVP_MD_CTX_free(_digest);
}

std::optional<FileSystemError> PartFileWriter::create(const FolderHandle& folder, const QString& name, bool hash) {
    if (std::optional<FileSystemError> error = _file.create(folder, name))
        return error;
    _open = true;
    if (hash) {
        _digest = EVP_MD_CTX_new();
        EVP_DigestInit_ex(_digest, EVP_sha256(), nullptr);
    }
    _block.reserve(ServerLimits::kWriteBlock);
    return std::nullopt;
}

void PartFileWriter::write(QByteArrayView data) {
    while (!data.isEmpty()) {
        // 600 KiB given to an empty block make two pushes of 256 KiB and leave 88 KiB for the next
        // call or finish.
        const qsizetype take = std::min(data.size(), ServerLimits::kWriteBlock - _block.size());
        _block.append(data.first(take));
        data = data.sliced(take);
        if (_block.size() >= ServerLimits::kWriteBlock)
            _push();
    }
}

bool PartFileWriter::isFull() {
    std::lock_guard lock(_mutex);
    if (_unwritten <= ServerLimits::kMaxUnwrittenBytes)
        return false;
    // The worker has yet to pass the 2 MiB mark at this point, so its news finds the flag set,
    // unless an error or discard comes first.
    _waitingForRoom = true;
    return true;
}

std::optional<FileSystemError> PartFileWriter::error() const {
    std::lock_guard lock(_mutex);
    return _error;
}

void PartFileWriter::finish(std::function<void(const Outcome&)> done) {
    _push();
    {
        std::lock_guard lock(_mutex);
        _finishing = true;
    }
    _onDone = std::move(done);
    // A worker that stopped before _finishing was set has posted nothing, so finish posts for
    // itself; queued, done never runs inside this call.
    QMetaObject::invokeMethod(
        this, [this] { _onWorkerNews(); }, Qt::QueuedConnection);
}

void PartFileWriter::discard() {
    {
        std::lock_guard lock(_mutex);
        // Nothing resets _stop: later blocks are dropped, and news still queued returns without a
        // signal.
        _stop = true;
        _queue.clear();
        _spare.clear();
        _unwritten = 0;
    }
    // Waits without the mutex, which the worker needs to end its block; only then may the file be
    // closed.
    _job.waitForFinished();
    _onDone = nullptr;
    _waitingForRoom = false;
    _block = QByteArray();
    if (_open) {
        _file.close();
        _open = false;
    }
}

void PartFileWriter::_push() {
    if (_block.isEmpty())
        return;
    QByteArray next;
    bool start = false;
    {
        std::lock_guard lock(_mutex);
        if (_stop || _error) {
            // Emptied, not just skipped: with a full block, write would take 0 bytes each round
            // and never end.
            _block.resize(0);
            return;
        }
        _unwritten += _block.size();
        _queue.push_back(std::move(_block));
        if (!_spare.empty()) {
            next = std::move(_spare.back());
            _spare.pop_back();
        }
        // The worker clears _running under the same lock in which it finds the queue empty, so no
        // block is left without a worker and no two workers overlap.
        start = !_running;
        _running = true;
    }
    if (next.capacity() < ServerLimits::kWriteBlock)
        next.reserve(ServerLimits::kWriteBlock);
    _block = std::move(next);
    if (start)
        _startWorker();
}

void PartFileWriter::_startWorker() {
    _job = QtConcurrent::run([this] { _work(); });
}

// Worker thread. News for the loop is posted while the mutex is held, so that once the loop sees
// the worker stopped, the worker touches nothing of this object any more.
void PartFileWriter::_work() {
    auto post = [this] {
        QMetaObject::invokeMethod(
            this, [this] { _onWorkerNews(); }, Qt::QueuedConnection);
    };
    for (;;) {
        QByteArray block;
        {
            std::lock_guard lock(_mutex);
            if (_stop || _error || _queue.empty()) {
                // While the body is still arriving the loop has no use for this news.
                if (_finishing || _error)
                    post();
                _running = false;
                return;
            }
            block = std::move(_queue.front());
            _queue.pop_front();
        }
        // Hashing and writing run outside the mutex, so the loop can queue more blocks meanwhile.
        if (_digest)
            EVP_DigestUpdate(_digest, block.constData(), std::size_t(block.size()));
        std::optional<FileSystemError> error = _file.write(block.constData(), block.size());

        std::lock_guard lock(_mutex);
        const qsizetype before = _unwritten;
        // discard may have set the count to 0 while this block was being written.
        _unwritten = std::max<qsizetype>(_unwritten - block.size(), 0);
        if (error && !_error)
            _error = std::move(error);
        if (!_stop) {
            block.resize(0);
            _spare.push_back(std::move(block));
        }
        // Only the block that crosses the mark posts: 2.25 to 2 MiB does, 2 to 1.75 MiB does not.
        if (before > kResumeBelow && _unwritten <= kResumeBelow)
            post();
    }
}

void PartFileWriter::_onWorkerNews() {
    qsizetype unwritten = 0;
    std::optional<FileSystemError> error;
    {
        std::lock_guard lock(_mutex);
        if (_stop)
            return;
        unwritten = _unwritten;
        error = _error;
    }
    if (error && !_reportedError) {
        _reportedError = true;
        Q_EMIT failed(*error);
        return;
    }
    if (_waitingForRoom && unwritten <= kResumeBelow) {
        // Cleared before the signal, because a receiver that feeds again may set it anew through
        // isFull.
        _waitingForRoom = false;
        Q_EMIT roomAvailable(); // may feed more blocks, finish or discard at once
    }
    if (!_onDone)
        return;
    {
        std::lock_guard lock(_mutex);
        if (_stop || _running)
            return; // the worker reports again when it stops
    }
    _complete();
}

void PartFileWriter::_complete() {
    // Taken out first, so that further queued news cannot complete a second time.
    auto done = std::move(_onDone);
    _onDone = nullptr;
    Outcome outcome;
    {
        std::lock_guard lock(_mutex);
        outcome.error = _error;
        _spare.clear();
    }
    std::optional<FileSystemError> closeError = _file.close();
    _open = false;
    outcome.identity = _file.identity();
    // A write error comes before the close error, and either one leaves the digest empty.
    if (!outcome.error)
        outcome.error = std::move(closeError);
    if (_digest && !outcome.error) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(_digest, digest, &length);
        outcome.digest = QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
    }
    done(outcome);
}

} // namespace lumadrop
