/*
 * Serves one or more files as a single sequential body. readData() refills _chunk from the current
 * file once it is used up, copies from it to the caller, and opens the next part when one is read
 * whole. _readFromFile is the position in the current part, while _delivered counts what the
 * caller took of the whole body. Once a problem is set nothing clears it: reads return -1 and
 * atEnd() is true.
 */
#include "send/FileUploadDevice.h"

#include <QFileInfo>

#include <algorithm>

namespace lumadrop {

FileUploadDevice::FileUploadDevice(const QString& path, qint64 length, qint64 chunkBytes,
                                   std::function<void(qint64)> onChunk, QObject* parent)
    : FileUploadDevice(QList<Part>{{path, length}}, chunkBytes, std::move(onChunk), parent) {}

FileUploadDevice::FileUploadDevice(QList<Part> parts, qint64 chunkBytes, std::function<void(qint64)> onChunk,
                                   QObject* parent)
    : QIODevice(parent)
    , _parts(std::move(parts))
    , _length(0)
    , _chunkBytes(chunkBytes)
    , _onChunk(std::move(onChunk)) {
    for (const Part& part : std::as_const(_parts))
        _length += part.length;
}

bool FileUploadDevice::_openPart(int part) {
    _file.close();
    // Set before the open is tried, so that problemPart() names the file that failed.
    _part = part;
    _file.setFileName(_parts[part].path);
    if (!_file.open(QIODevice::ReadOnly)) {
        _problem = _file.exists() ? Problem::Unreadable : Problem::Missing;
        return false;
    }
    return true;
}

FileUploadDevice::~FileUploadDevice() = default;

bool FileUploadDevice::open(OpenMode mode) {
    if ((mode & (WriteOnly | Append)) || _parts.isEmpty() || !_openPart(0)) {
        // A write mode or an empty list of parts leaves no problem behind, yet failed() must be
        // true after a refused open.
        if (_problem == Problem::None)
            _problem = Problem::Unreadable;
        return false;
    }
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, which would loosen
    // the tie between the network's demand and the file reads.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void FileUploadDevice::close() {
    _file.close();
    QIODevice::close();
}

qint64 FileUploadDevice::bytesAvailable() const {
    if (failed())
        return QIODevice::bytesAvailable();
    return _length - _delivered + QIODevice::bytesAvailable();
}

bool FileUploadDevice::atEnd() const { return failed() || _delivered >= _length; }

void FileUploadDevice::_fail(Problem problem) {
    _problem = QFileInfo::exists(_file.fileName()) ? problem : Problem::Missing;
}

qint64 FileUploadDevice::readData(char* data, qint64 maxSize) {
    if (failed())
        return -1;
    if (_chunkPos >= _chunk.size()) {
        // The next part once this one is read whole (parts of no bytes are passed over).
        while (_readFromFile >= _parts[_part].length && _part + 1 < _parts.size()) {
            // Catches a file that changed after its last chunk was read, and a part announced as
            // empty that no longer is.
            if (_file.size() != _parts[_part].length) {
                _fail(Problem::Changed);
                return -1;
            }
            if (!_openPart(_part + 1))
                return -1;
            _readFromFile = 0;
        }
        const qint64 partLength = _parts[_part].length;
        // A part of 10 bytes with chunks of 4 is read as 4, 4 and 2; a chunk never spans two
        // parts.
        const qint64 want = std::min(_chunkBytes, partLength - _readFromFile);
        if (want <= 0) {
            if (_file.size() != partLength) {
                _fail(Problem::Changed);
                return -1;
            }
            return _delivered >= _length ? -1 : 0;
        }
        _chunk.resize(want);
        const qint64 got = _file.read(_chunk.data(), want);
        if (got <= 0) {
            // Shorter than announced, or unreadable: never pad the body.
            _fail(got == 0 ? Problem::Changed : Problem::Unreadable);
            return -1;
        }
        // A file that grew must not go out as its first bytes: the last chunk is held back, so the
        // receiver never gets a complete body.
        if (_readFromFile + got >= partLength && _file.size() != partLength) {
            _fail(Problem::Changed);
            return -1;
        }
        _chunk.resize(got);
        _chunkPos = 0;
        _readFromFile += got;
        // Reports bytes read from the file, which run ahead of _delivered until the caller has
        // taken the chunk.
        if (_onChunk)
            _onChunk(got);
    }
    const qint64 n = std::min<qint64>(maxSize, _chunk.size() - _chunkPos);
    std::copy_n(_chunk.constData() + _chunkPos, n, data);
    _chunkPos += n;
    _delivered += n;
    return n;
}

} // namespace lumadrop
