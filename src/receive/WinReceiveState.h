#pragma once

#include "receive/ReceiveStateLimits.h"
#include "receive/WinIncomingTransferRequest.h"
#include "receive/WinReceiveNote.h"
#include "receive/WinReceivePhase.h"

#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace lumadrop {

// The incoming transfer as screens and alerts see it. A value: every change makes a new one.
class WinReceiveState {
public:
    struct Fields {
        WinReceivePhase phase = WinReceivePhase::idle;
        IncomingRequestPtr request;
        double progress = 0.0;
        qint64 bytesReceived = 0;
        qint64 totalBytes = 0;
        double speedMBps = 0.0; // MiB per second since acceptance
        int fileIndex = 0;
        int fileCount = 1;
        QString currentFileName;
        bool succeeded = false;
        std::optional<WinReceiveNote> note;
        std::optional<QString> savedPath;
        bool isFolder = false;
        std::chrono::milliseconds elapsed{0};
        int secondsLeft = ReceiveStateLimits::kAcceptanceSeconds;

        // Requests compare by identity: their decision changes in place.
        bool operator==(const Fields&) const = default;
    };

    WinReceiveState() = default;
    explicit WinReceiveState(Fields fields) : _fields(std::move(fields)) {}

    WinReceivePhase phase() const { return _fields.phase; }
    const IncomingRequestPtr& request() const { return _fields.request; }
    double progress() const { return _fields.progress; }
    qint64 bytesReceived() const { return _fields.bytesReceived; }
    qint64 totalBytes() const { return _fields.totalBytes; }
    double speedMBps() const { return _fields.speedMBps; }
    int fileIndex() const { return _fields.fileIndex; }
    int fileCount() const { return _fields.fileCount; }
    const QString& currentFileName() const { return _fields.currentFileName; }
    bool succeeded() const { return _fields.succeeded; }
    std::optional<WinReceiveNote> note() const { return _fields.note; }
    const std::optional<QString>& savedPath() const { return _fields.savedPath; }
    bool isFolder() const { return _fields.isFolder; }
    std::chrono::milliseconds elapsed() const { return _fields.elapsed; }
    int secondsLeft() const { return _fields.secondsLeft; }

    // The catalogue key describing the outcome (meaningful in phase done).
    QString noteMessageKey() const { return winReceiveNoteMessageKey(_fields.note); }

    const Fields& fields() const { return _fields; }
    WinReceiveState copyWith(int secondsLeft) const;

    bool operator==(const WinReceiveState&) const = default;

private:
    Fields _fields;
};

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::WinReceiveState)
