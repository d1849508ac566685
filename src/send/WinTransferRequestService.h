#pragma once

#include "core/Json.h"

#include "core/Result.h"
#include "identity/LocalDevice.h"
#include "protocol/TransferFileInfo.h"
#include "send/PeerConnection.h"
#include "send/PeerErrorKind.h"
#include "send/PickedFile.h"
#include "send/SendError.h"
#include "send/WinSendRefusal.h"
#include "send/WinTransferRequestResult.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumadrop {

class Clock;
class PeerCancelNotifier;
class TlsCertService;
class Timer;
struct PeerAnswer;

// Asks one device to accept a transfer: posts the signed manifest, then polls for the user's decision
// until it comes, the receiver forgets the request, the deadline passes or the sender cancels.
class WinTransferRequestService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const WinTransferRequestResult&)>;
    using MetadataDone = std::function<void(Result<QList<TransferFileInfo>>)>;

    WinTransferRequestService(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels,
                              QObject* parent = nullptr);
    ~WinTransferRequestService() override;

    static std::unique_ptr<WinTransferRequestService> createSession(const TlsCertService& identity, Clock& clock,
                                                                    PeerCancelNotifier& cancels);

    // The manifest of files, in order: each file is checked against its recorded size and hashed on a
    // worker thread. done runs on context's thread (not at all once context is gone). Errors:
    // "file_path_unavailable", "file_changed" (message starting "File changed after selection").
    static void buildFilesMetadata(const QList<PickedFile>& files, QObject* context, MetadataDone done);
    // "type" for a file name, by its extension.
    static QString mimeTypeFor(const QString& fileName);

    // Whether a request for these files stays within what a receiver takes (the number of files and the
    // size of the request body), judged before anything is hashed: the digests and the proof are
    // sized, not computed from the files. Nothing when it fits, or when the identity is unusable (the
    // request then fails on its own).
    // folders: the basket's tree when some peer may be sent it, whose request then names every path too.
    static std::optional<WinSendRefusal> checkLimits(const QList<PickedFile>& files, const QString& senderName,
                                                     int senderColor, const TlsCertService& identity,
                                                     const Clock& clock,
                                                     const std::optional<QStringList>& folders = std::nullopt);

    // Never fails: done runs once, later, with the outcome. One request at a time per service.
    // folders: send the tree (the device speaks folders): files keep their paths and the request lists the
    // tree's folders. Without it, every file is announced by its name alone.
    void sendRequest(const LocalDevice& device, const QList<TransferFileInfo>& files, const QString& senderName,
                     int senderColor, Done done, const std::optional<QStringList>& folders = std::nullopt);
    // Whether this manifest fits one request to a peer that does not take folders.
    static std::optional<WinSendRefusal> flatLimits(const QList<TransferFileInfo>& manifest, const QString& senderName,
                                                    int senderColor, const TlsCertService& identity,
                                                    const Clock& clock);

    // A tree's manifest as it travels: the request's own page, and the later pages' bodies for a tree longer
    // than one request, with what the whole holds.
    struct TreePlan {
        Json firstFiles = Json::array();
        Json firstFolders = Json::array();
        QList<QByteArray> laterPages;
        qint64 files = 0;
        qint64 folders = 0;
        qint64 bytes = 0;
        QByteArray sha256; // of the later pages' bodies, in order, lower-case hex
    };
    static TreePlan planTree(const QList<TransferFileInfo>& files, const QStringList& folders);

    // Stops the request in progress; tells the receiver when it had issued an identifier.
    void cancel();

    static QString friendlyError(PeerErrorKind kind);
    // The failure kind of friendlyError(kind).
    static WinSendFailure failureOf(PeerErrorKind kind);

private:
    void _postRequest(const QByteArray& body);
    void _onRequestAnswer(const PeerAnswer& answer);
    void _poll();
    void _onPollAnswer(const PeerAnswer& answer);
    void _schedulePoll();
    void _fallBackToFlat();
    // Asks again with the base request: every file by its name alone.
    void _askFlat();
    // Withdraws the request the receiver holds, then runs `then` (whatever the answer).
    void _postCancel(std::function<void()> then);
    void _postPage(int page);
    void _readPresent(const Json& answer);
    void _cancelAndFinish(WinTransferOutcome outcome);
    void _finishError(WinSendFailure kind, const QString& message);
    void _finish(WinTransferOutcome outcome, std::optional<SendError> error = std::nullopt);
    bool _isCurrent(quint64 call) const { return _busy && call == _call; }

    const TlsCertService& _identity;
    Clock& _clock;
    bool _cancelled = false;
    bool _busy = false;
    quint64 _call = 0;
    PeerConnection _peer;
    qint64 _deadlineMs = 0;
    std::unique_ptr<Timer> _pollTimer;
    Done _done;
    // What the request was built from, for asking again without folders.
    QList<TransferFileInfo> _files;
    QString _senderName;
    int _senderColor = 0;
    QString _receiverFingerprint;
    std::optional<TreePlan> _tree;
    bool _postingPages = false;
    QList<int> _present;
};

} // namespace lumadrop
