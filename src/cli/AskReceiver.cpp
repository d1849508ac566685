/*
 * Prints the receive state as it changes and feeds typed answers back into it. The notifier's
 * changed signal drives _onChanged, which compares the previous state with the next to decide what
 * is new: a prompt, a countdown tick, a percent or an outcome. Standard input runs the other way,
 * through _onInput, which cuts it into lines, to _answer, which accepts or declines on the same
 * notifier. Both directions run on the event loop.
 */
#include "cli/AskReceiver.h"

#include "cli/TerminalText.h"
#include "composition/AppServices.h"
#include "receive/WinReceiveNotifier.h"
#include "send/TransferBytesFormat.h"
#include "settings/LanguageChoice.h"

#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace lumadrop {

AskReceiver::AskReceiver(AppServices& services, CliOutput output, QObject* parent)
    : QObject(parent)
    , _services(services)
    , _output(output)
    , _texts(LanguageChoice::catalogue(services.preferences()))
    , _notifier(services.receiveState())
    , _terminal(::isatty(STDOUT_FILENO) && !output.json()) {
    // Connected before watch(), so that a request already waiting reaches _onChanged too.
    connect(&_notifier, &WinReceiveNotifier::changed, this, &AskReceiver::_onChanged);
    // Takes a request that is already waiting, as a change.
    _notifier.watch();
    _input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(_input, &QSocketNotifier::activated, this, &AskReceiver::_onInput);
}

AskReceiver::~AskReceiver() { _notifier.unwatch(); }

// Without a terminal, or with --json, this prints nothing, so callers need not check. The escape
// sequence goes back to the first column and clears to the end of the line, so a shorter text
// leaves no tail; an empty text just wipes the line. The flush is needed because no newline is
// written.
void AskReceiver::_status(const QString& text) {
    if (!_terminal)
        return;
    // One line that keeps being rewritten: countdown and progress.
    const QByteArray bytes = "\r\033[K" + text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void AskReceiver::_onChanged(const WinReceiveState& previous, const WinReceiveState& next) {
    const std::optional<IncomingRequestInfo>& request = next.request();
    const std::string id = request ? request->transferId.toStdString() : std::string();
    // A prompt is new when the phase has just become pending, or when another request has taken
    // the place of the one shown. The block below dereferences request, so a pending state must
    // carry one.
    const bool newPrompt = next.phase() == WinReceivePhase::PendingRequest &&
                           (previous.phase() != WinReceivePhase::PendingRequest || previous.request() != request);
    if (newPrompt) {
        Json files = Json::array();
        QStringList lines{_texts.wtWantsToSend(TerminalText::escaped(request->senderName))};
        for (const TransferFileInfo& file : request->files) {
            // JSON gets the names as they came; the lines for the terminal go through
            // TerminalText::escaped.
            files.push_back(file.toJson());
            lines << QStringLiteral("  %1  (%2)")
                         .arg(TerminalText::escaped(file.name), TransferBytesFormat::formatTransferBytes(file.size));
        }
        lines << QStringLiteral("  ") +
                     _texts.wtTotalSize(TransferBytesFormat::formatTransferBytes(request->totalSize()));
        // Remembering goes by the fingerprint, so the [r] choice is offered only when the sender
        // has one.
        const bool canRemember = !request->senderFingerprint.isEmpty();
        lines << QStringLiteral("  [y] %1   [n] %2%3")
                     .arg(_texts.accept(), _texts.decline(),
                          canRemember ? QStringLiteral("   [r] %1 + %2").arg(_texts.accept(), _texts.wtRememberDevice())
                                      : QString());
        _output.event({{"event", "prompt"},
                       {"transferId", id},
                       {"senderName", request->senderName.toStdString()},
                       {"senderAddress", request->senderAddress.toStdString()},
                       {"senderFingerprint", request->senderFingerprint.toStdString()},
                       {"files", files},
                       {"totalBytes", request->totalSize()},
                       {"secondsLeft", next.secondsLeft()},
                       {"canRemember", canRemember}},
                      lines.join(u'\n'));
        // No percent equals -1, so the first progress of this request is printed even at 0.
        _lastPercent = -1;
    }
    // A tick is a changed secondsLeft on a prompt already shown; the new prompt's event carries
    // its own first value.
    if (next.phase() == WinReceivePhase::PendingRequest && next.secondsLeft() != previous.secondsLeft() && !newPrompt) {
        if (_output.json())
            _output.event({{"event", "countdown"}, {"transferId", id}, {"secondsLeft", next.secondsLeft()}}, {});
        else
            _status(_texts.wtSecondsLeft(next.secondsLeft()) + QStringLiteral(" — y/n? "));
    }
    if (next.phase() == WinReceivePhase::Receiving) {
        // Truncated to whole percents to limit the output: 0.421 and 0.428 both give 42 and print
        // once. The event has an empty human line and _status is silent with --json, so each mode
        // shows only one of the two.
        const int percent = int(next.progress() * 100);
        if (percent != _lastPercent) {
            _lastPercent = percent;
            _output.event({{"event", "progress"},
                           {"transferId", id},
                           {"bytesReceived", next.bytesReceived()},
                           {"totalBytes", next.totalBytes()},
                           {"fileIndex", next.fileIndex()},
                           {"fileCount", next.fileCount()},
                           {"speedMiBps", next.speedMBps()}},
                          {});
            _status(QStringLiteral("%1  %2%  %3/%4  %5 MiB/s")
                        .arg(_texts.wtReceivingFrom(request ? TerminalText::escaped(request->senderName) : QString()))
                        .arg(percent)
                        .arg(TransferBytesFormat::formatTransferBytes(next.bytesReceived()),
                             TransferBytesFormat::formatTransferBytes(next.totalBytes()))
                        .arg(next.speedMBps(), 0, 'f', 1));
        }
    }
    // Runs once, on entering Done. The reset at the end is queued, so the notifier goes on to its
    // next state after this handler has returned, not in the middle of its own signal.
    if (next.phase() == WinReceivePhase::Done && previous.phase() != WinReceivePhase::Done) {
        const QString message = _texts.pattern(next.noteMessageKey());
        Json event = {{"event", "outcome"},
                      {"transferId", id},
                      {"succeeded", next.succeeded()},
                      {"note", next.noteMessageKey().toStdString()},
                      {"message", message.toStdString()}};
        if (next.savedPath())
            event["savedPath"] = next.savedPath()->toStdString();
        // Wipes the progress line, so that the outcome starts on an empty one.
        _status(QString());
        _output.event(
            event,
            message + (next.savedPath() ? QStringLiteral(" ") + TerminalText::escaped(*next.savedPath()) : QString()));
        // Ready for the next request.
        QMetaObject::invokeMethod(
            this, [this] { _notifier.reset(); }, Qt::QueuedConnection);
    }
}

void AskReceiver::_onInput() {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A descriptor at its end stays readable, so a notifier left enabled would fire again and
    // again.
    if (got <= 0) {
        _input->setEnabled(false); // end of input: requests then wait for their countdown
        return;
    }
    // One read may bring half a line or several. With "y\nn" the loop answers "y" and keeps "n"
    // until its newline arrives.
    _pendingInput.append(buffer, qsizetype(got));
    qsizetype newline;
    while ((newline = _pendingInput.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(_pendingInput.left(newline)).trimmed().toLower();
        _pendingInput.remove(0, newline + 1);
        _answer(line);
    }
}

// Lines that arrive while no request is pending are dropped and do not answer a later one. An
// unknown word leaves the prompt open.
void AskReceiver::_answer(const QString& line) {
    if (_notifier.state().phase() != WinReceivePhase::PendingRequest || line.isEmpty())
        return;
    if (line == QLatin1String("y") || line == QLatin1String("yes"))
        _notifier.accept(false);
    else if (line == QLatin1String("r"))
        _notifier.accept(true);
    else if (line == QLatin1String("n") || line == QLatin1String("no"))
        _notifier.decline();
}

} // namespace lumadrop
