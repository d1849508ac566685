/*
 * Holds a read-only snapshot of an incoming transfer for C++ code and for QML. A producer fills a
 * plain Fields struct, or copies the one behind fields(), and wraps it; after that only const
 * getters remain, so progress is shown by replacing the whole object. Optional values are read in
 * two ways: one getter keeps the absence for C++, another puts a default in its place for QML.
 * Equality covers every field, so two snapshots can be compared to see whether anything changed.
 */
#pragma once

#include "receive/IncomingRequestInfo.h"
#include "receive/ReceiveStateLimits.h"
#include "receive/WinReceiveNote.h"
#include "receive/WinReceivePhase.h"

#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace lumadrop {

// The incoming transfer as screens and alerts see it. A value: every change makes a new one.
class WinReceiveState {
    // A gadget carries properties without being a QObject, so the state stays copyable. The
    // properties are CONSTANT because a snapshot has no change signal; bindings update when the
    // holder replaces the whole state.
    Q_GADGET
    Q_PROPERTY(lumadrop::WinReceivePhase phase READ phase CONSTANT)
    Q_PROPERTY(bool hasRequest READ hasRequest CONSTANT)
    // An empty record without hasRequest.
    Q_PROPERTY(lumadrop::IncomingRequestInfo request READ requestOrEmpty CONSTANT)
    Q_PROPERTY(double progress READ progress CONSTANT)
    Q_PROPERTY(qint64 bytesReceived READ bytesReceived CONSTANT)
    Q_PROPERTY(qint64 totalBytes READ totalBytes CONSTANT)
    Q_PROPERTY(double speedMBps READ speedMBps CONSTANT)
    Q_PROPERTY(int fileIndex READ fileIndex CONSTANT)
    Q_PROPERTY(int fileCount READ fileCount CONSTANT)
    Q_PROPERTY(QString currentFileName READ currentFileName CONSTANT)
    Q_PROPERTY(bool succeeded READ succeeded CONSTANT)
    Q_PROPERTY(bool hasNote READ hasNote CONSTANT)
    // Meaningful only with hasNote.
    Q_PROPERTY(lumadrop::WinReceiveNote note READ noteOrCancelled CONSTANT)
    Q_PROPERTY(QString noteMessageKey READ noteMessageKey CONSTANT)
    // Empty when nothing was stored.
    Q_PROPERTY(QString savedPath READ savedPathText CONSTANT)
    Q_PROPERTY(bool isFolder READ isFolder CONSTANT)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs CONSTANT)
    Q_PROPERTY(int secondsLeft READ secondsLeft CONSTANT)

public:
    // Every member has a default, so a producer sets only what differs from an idle state.
    struct Fields {
        WinReceivePhase phase = WinReceivePhase::Idle;
        std::optional<IncomingRequestInfo> request;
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
        // A tree whose top-level folders (some of them) are already in the save folder, and whether it goes
        // into them (else beside them, under new names).
        QStringList existingFolders;
        bool intoExisting = true;
        std::chrono::milliseconds elapsed{0};
        int secondsLeft = ReceiveStateLimits::kAcceptanceSeconds;

        // Compares member by member, so a new field takes part without further work. The countdown
        // counts too: states with 10 and 9 seconds left are unequal even if all else matches.
        bool operator==(const Fields&) const = default;
    };

    WinReceiveState() = default;
    // Explicit, so a half-filled Fields never turns into a state by silent conversion.
    explicit WinReceiveState(Fields fields) : _fields(std::move(fields)) {}

    WinReceivePhase phase() const { return _fields.phase; }
    const std::optional<IncomingRequestInfo>& request() const { return _fields.request; }
    bool hasRequest() const { return _fields.request.has_value(); }
    IncomingRequestInfo requestOrEmpty() const { return _fields.request.value_or(IncomingRequestInfo()); }
    double progress() const { return _fields.progress; }
    qint64 bytesReceived() const { return _fields.bytesReceived; }
    qint64 totalBytes() const { return _fields.totalBytes; }
    double speedMBps() const { return _fields.speedMBps; }
    int fileIndex() const { return _fields.fileIndex; }
    int fileCount() const { return _fields.fileCount; }
    const QString& currentFileName() const { return _fields.currentFileName; }
    bool succeeded() const { return _fields.succeeded; }
    std::optional<WinReceiveNote> note() const { return _fields.note; }
    bool hasNote() const { return _fields.note.has_value(); }
    WinReceiveNote noteOrCancelled() const { return _fields.note.value_or(WinReceiveNote::Cancelled); }
    const std::optional<QString>& savedPath() const { return _fields.savedPath; }
    // An absent path and a stored empty one read the same here; savedPath() keeps them apart.
    QString savedPathText() const { return _fields.savedPath.value_or(QString()); }
    bool isFolder() const { return _fields.isFolder; }
    const QStringList& existingFolders() const { return _fields.existingFolders; }
    bool intoExisting() const { return _fields.intoExisting; }
    std::chrono::milliseconds elapsed() const { return _fields.elapsed; }
    // A plain integer for QML, which cannot read a chrono duration.
    qint64 elapsedMs() const { return _fields.elapsed.count(); }
    int secondsLeft() const { return _fields.secondsLeft; }

    // The catalogue key describing the outcome (meaningful in phase done).
    QString noteMessageKey() const { return winReceiveNoteMessageKey(_fields.note); }

    // The reference is valid only as long as this state lives. Copy it, alter the copy and build
    // the next state from that.
    const Fields& fields() const { return _fields; }
    WinReceiveState copyWith(int secondsLeft) const;

    bool operator==(const WinReceiveState&) const = default;

private:
    Fields _fields;
};

} // namespace lumadrop

// Stands outside the namespace because the macro specialises a Qt template, and so needs the full
// type name.
Q_DECLARE_METATYPE(lumadrop::WinReceiveState)
