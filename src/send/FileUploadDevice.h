#pragma once

#include <QFile>
#include <QIODevice>

#include <functional>

namespace lumadrop {

// A file as an upload body that is read only when the network asks for more: a chunk at a time, so a
// receiver that stops reading also stops the reading of the file.
class FileUploadDevice : public QIODevice {
    Q_OBJECT
public:
    // onChunk runs after each chunk is read from the file, with its length.
    FileUploadDevice(const QString& path, qint64 length, qint64 chunkBytes, std::function<void(qint64)> onChunk,
                     QObject* parent = nullptr);
    // Several files, one after the other, as one body (a batch of small files); each is checked as one file.
    struct Part {
        QString path;
        qint64 length = 0;
    };
    FileUploadDevice(QList<Part> parts, qint64 chunkBytes, std::function<void(qint64)> onChunk,
                     QObject* parent = nullptr);
    ~FileUploadDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

    // Why the file could not be sent as picked: it vanished, its size changed (it shrank, or it grew, which
    // would otherwise send only its first bytes), or reading it failed.
    enum class Problem { None, Missing, Changed, Unreadable };
    Problem problem() const { return _problem; }
    bool failed() const { return _problem != Problem::None; }
    bool fileMissing() const { return _problem == Problem::Missing; }
    // Which of the parts the problem is with.
    int problemPart() const { return _part; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void _fail(Problem problem);
    bool _openPart(int part);

    QList<Part> _parts;
    int _part = 0;
    QFile _file;
    qint64 _length;
    qint64 _chunkBytes;
    std::function<void(qint64)> _onChunk;
    QByteArray _chunk;
    qsizetype _chunkPos = 0;
    qint64 _readFromFile = 0;
    qint64 _delivered = 0;
    Problem _problem = Problem::None;
};

} // namespace lumadrop
