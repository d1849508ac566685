/*
 * Starts the transfer server and reports what it does as events, each with a JSON form and, for
 * most, a human line. start() attaches the handlers; from then on each request comes to
 * _onRequest, which prints it and answers by policy unless another part does the answering.
 * Progress, completion, cancellation and failure are only printed, and are tied to their request
 * by transferId.
 */
#include "cli/ReceiveCommand.h"

#include "cli/TerminalText.h"
#include "composition/AppServices.h"
#include "identity/TlsCertService.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/WinLocalServerService.h"
#include "send/TransferBytesFormat.h"

namespace lumadrop {

namespace {

// Starts from an explicit array, so that no files gives [] and not null.
Json filesJson(const QList<TransferFileInfo>& files) {
    Json list = Json::array();
    for (const TransferFileInfo& file : files)
        list.push_back(file.toJson());
    return list;
}

QString bytes(qint64 count) { return TransferBytesFormat::formatTransferBytes(count); }

} // namespace

// The services are held by reference and have to outlive the command. setAnswersRequests() and
// setBeside() take effect on requests that arrive after the call.
ReceiveCommand::ReceiveCommand(AppServices& services, Policy policy, CliOutput output, QObject* parent)
    : QObject(parent)
    , _services(services)
    , _policy(policy)
    , _output(output) {}

// The order matters for readers of the output: the server is started and checked, the listening
// event is printed, and only then are the handlers attached, so listening comes before any
// request.
bool ReceiveCommand::start() {
    WinLocalServerService& server = _services.server();
    server.start();
    if (!server.isRunning()) {
        CliOutput::error(QStringLiteral("cannot listen for transfers (is the port in use?)"));
        return false;
    }
    // With no save folder the event carries an empty string, so the field is always present.
    const QString folder = _services.saveDirectory().current().value_or(QString());
    Json event = {{"event", "listening"},
                  {"port", server.serverPort()},
                  {"fingerprint", _services.identity().fingerprint().toStdString()},
                  {"saveDirectory", folder.toStdString()}};
    _output.event(event, QStringLiteral("Receiving on port %1 into %2").arg(server.serverPort()).arg(folder));

    // The handlers work on this object, which is passed along as their context; Qt drops the
    // signal connections when it is destroyed.
    server.subscribeTransferRequests(this, [this](const IncomingRequestPtr& request) { _onRequest(request); });
    connect(&server, &WinLocalServerService::receiveProgress, this, &ReceiveCommand::_onProgress);
    connect(&server, &WinLocalServerService::transferComplete, this, &ReceiveCommand::_onComplete);
    // The reason goes into the JSON only; the human line just says that the sender cancelled.
    connect(&server, &WinLocalServerService::transferCancelled, this, [this](const TransferCancelledEvent& cancelled) {
        _output.event({{"event", "cancelled"},
                       {"transferId", cancelled.transferId.toStdString()},
                       {"reason", cancelled.reason.toStdString()}},
                      QStringLiteral("Transfer %1 cancelled by the sender").arg(cancelled.transferId));
    });
    connect(&server, &WinLocalServerService::transferFailed, this, [this](const TransferFailedEvent& failed) {
        // Two outcomes are told apart: StorageFull becomes storage_full, and any other reason is
        // printed as cannot_write. The detail is raw in JSON and escaped for the terminal.
        const bool full = failed.reason == TransferFailedEvent::Reason::StorageFull;
        _output.event({{"event", "failed"},
                       {"transferId", failed.transferId.toStdString()},
                       {"reason", full ? "storage_full" : "cannot_write"},
                       {"detail", failed.detail.toStdString()}},
                      QStringLiteral("Transfer %1 failed: %2 Nothing was kept (%3)")
                          .arg(failed.transferId,
                               full ? QStringLiteral("the save folder is full.")
                                    : QStringLiteral("cannot write to the save folder."),
                               TerminalText::escaped(failed.detail)));
    });
    // Kept apart from cancelled above: this one is worded as a request withdrawn, not as a
    // transfer stopped.
    connect(&server, &WinLocalServerService::remoteCancel, this, [this](const QString& transferId) {
        _output.event({{"event", "remoteCancel"}, {"transferId", transferId.toStdString()}},
                      QStringLiteral("Request %1 withdrawn by the sender").arg(transferId));
    });
    return true;
}

void ReceiveCommand::stop() { _services.server().stop(); }

void ReceiveCommand::_onRequest(const IncomingRequestPtr& request) {
    // Set before the early return, so that the choice also holds for requests which the prompt
    // answers.
    request->intoExisting = !_beside;
    if (!_answers)
        return; // the prompt shows the request itself
    // Printed before the answer, so that accepted or declined follows its request in the output. A
    // missing transferKind becomes null, not an absent field. The folder count comes from pages
    // when the request has them, otherwise from its own list.
    _output.event({{"event", "request"},
                   {"transferId", request->transferId.toStdString()},
                   {"senderName", request->senderName.toStdString()},
                   {"senderColor", request->senderColor},
                   {"senderAddress", request->senderAddress.toStdString()},
                   {"senderFingerprint", request->senderFingerprint.toStdString()},
                   {"transferKind", request->transferKind ? Json(request->transferKind->toStdString()) : Json()},
                   {"files", filesJson(request->files)},
                   {"fileCount", request->fileCount()},
                   {"folders", request->pages ? request->pages->folders : request->folders.size()},
                   {"totalBytes", request->totalSize()}},
                  QStringLiteral("Request from %1 (%2): %3 file(s), %4")
                      .arg(TerminalText::escaped(request->senderName), request->senderAddress)
                      .arg(request->fileCount())
                      .arg(bytes(request->totalSize())));

    if (!_answers)
        return;
    const std::string id = request->transferId.toStdString();
    // The declined event here has no reason, which tells a decline by policy from one for lack of
    // room.
    if (_policy == Policy::DeclineAll) {
        request->decline();
        _output.event({{"event", "declined"}, {"transferId", id}}, QStringLiteral("  declined"));
        return;
    }
    request->accept();
    // Accepting is not the last word: the server must also register the transfer. When it refuses,
    // the event printed is declined with the reason capacity, and accepted is never printed for
    // that request.
    if (_services.server().registerAcceptedTransfer(request)) {
        _output.event({{"event", "accepted"}, {"transferId", id}}, QStringLiteral("  accepted"));
    } else {
        _output.event({{"event", "declined"}, {"transferId", id}, {"reason", "capacity"}},
                      QStringLiteral("  declined: too many transfers at once"));
    }
}

// The human line is empty, so progress appears with --json only.
void ReceiveCommand::_onProgress(const ReceiveProgress& progress) {
    _output.event({{"event", "progress"},
                   {"transferId", progress.transferId.toStdString()},
                   {"bytesReceived", progress.bytesReceived},
                   {"totalBytes", progress.totalBytes},
                   {"fileIndex", progress.fileIndex},
                   {"fileCount", progress.fileCount},
                   {"fileName", progress.fileName.toStdString()}},
                  QString());
}

// Both arrays are built explicitly, so that a transfer without folders still gives []. The human
// line counts savedPaths, so two saved files print as "Received 2 file(s)" with both paths after
// the size; alreadyThere is found only in the JSON.
void ReceiveCommand::_onComplete(const TransferCompleteEvent& event) {
    Json paths = Json::array();
    for (const QString& path : event.savedPaths)
        paths.push_back(path.toStdString());
    Json folders = Json::array();
    for (const QString& folder : event.folders)
        folders.push_back(folder.toStdString());
    _output.event({{"event", "complete"},
                   {"transferId", event.transferId.toStdString()},
                   {"savedPaths", paths},
                   {"folders", folders},
                   {"alreadyThere", event.alreadyThere},
                   {"totalBytes", event.totalBytes}},
                  QStringLiteral("Received %1 file(s), %2: %3")
                      .arg(event.savedPaths.size())
                      .arg(bytes(event.totalBytes))
                      .arg(TerminalText::escaped(event.savedPaths.join(QStringLiteral(", ")))));
}

} // namespace lumadrop
