#include "send/FileUploadDevice.h"

#include <QFileInfo>

#include <algorithm>

namespace lumadrop {

FileUploadDevice::FileUploadDevice(const QString& path, qint64 length, qint64 chunkBytes,
                                   std::function<void(qint64)> onChunk, QObject* parent)
    : QIODevice(parent)
    , _file(path)
    , _length(length)
    , _chunkBytes(chunkBytes)
    , _onChunk(std::move(onChunk)) {}

FileUploadDevice::~FileUploadDevice() = default;

bool FileUploadDevice::open(OpenMode mode) {
    if ((mode & (WriteOnly | Append)) || !_file.open(QIODevice::ReadOnly)) {
        _fileMissing = !_file.exists();
        return false;
    }
    return QIODevice::open(ReadOnly | Unbuffered);
}

void FileUploadDevice::close() {
    _file.close();
    QIODevice::close();
}

qint64 FileUploadDevice::bytesAvailable() const {
    if (_failed)
        return QIODevice::bytesAvailable();
    return _length - _delivered + QIODevice::bytesAvailable();
}

bool FileUploadDevice::atEnd() const { return _failed || _delivered >= _length; }

void FileUploadDevice::_fail() {
    _failed = true;
    _fileMissing = !QFileInfo::exists(_file.fileName());
}

qint64 FileUploadDevice::readData(char* data, qint64 maxSize) {
    if (_failed)
        return -1;
    if (_chunkPos >= _chunk.size()) {
        const qint64 want = std::min(_chunkBytes, _length - _readFromFile);
        if (want <= 0)
            return _delivered >= _length ? -1 : 0;
        _chunk.resize(want);
        const qint64 got = _file.read(_chunk.data(), want);
        if (got <= 0) {
            _fail(); // shorter than announced, or unreadable: never pad the body
            return -1;
        }
        _chunk.resize(got);
        _chunkPos = 0;
        _readFromFile += got;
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
