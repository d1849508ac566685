/*
 * Sends files, folders and texts to one or more devices, from arguments to exit code. After
 * parse(), start() builds the payload, _onPayload checks it, _resolve turns targets into devices
 * and _startBatch hands everything to the shared batch notifier. The batch's changes come back
 * through _onState, which prints the difference from _printed in one of three styles, and its end
 * through _onBatchDone. All steps run on the event loop, so interrupt() can fall between any two
 * of them; each way out goes through _end, which emits finished once.
 */
#include "cli/SendCommand.h"

#include "cli/TerminalText.h"
#include "composition/AppServices.h"
#include "core/EnumNames.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/PeerLink.h"
#include "l10n/AppLocalizations.h"
#include "receive/KnownDevicesService.h"
#include "send/PeerCancelNotifier.h"
#include "send/SendFailureText.h"
#include "send/TransferBytesFormat.h"
#include "send/TransferTimeText.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinSendPayload.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace lumadrop {

namespace {

// The time between two looks at the devices heard so far.
constexpr int kResolvePollMs = 100;
// How long an interrupted send waits for the receivers to hear about it.
constexpr int kCancelDeliveryMs = 5000;

std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace

// Gives the options, or nothing with the reason in *error, so error must not be null. Paths are
// checked here and made absolute, so that a mistyped name fails before any work starts.
std::optional<SendCommand::Options> SendCommand::parse(const QStringList& args, QString* error) {
    Options options;
    const auto fail = [error](const QString& message) {
        *error = message;
        return std::nullopt;
    };
    // Set by a bare "--": after it, even an argument such as "--flat" is taken as a path.
    bool onlyPaths = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Guards each args[++i] below; an option that stands last without its value does not match
        // its own branch.
        const bool hasValue = i + 1 < args.size();
        if (onlyPaths || !arg.startsWith(QLatin1String("--"))) {
            const QFileInfo info(arg);
            if (!info.exists())
                return fail(QStringLiteral("no such file or folder: ") + arg);
            if (!info.isReadable())
                return fail(QStringLiteral("cannot read: ") + arg);
            options.paths.append(info.absoluteFilePath());
        } else if (arg == QLatin1String("--")) {
            onlyPaths = true;
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (arg == QLatin1String("--flat")) {
            options.flat = true;
        } else if (arg == QLatin1String("--to") && hasValue) {
            // The resolver's error code separates an empty target from a peer link that does not
            // parse, because the two need different advice.
            const Result<SendTarget> target = SendTargetResolver::parse(args[++i]);
            if (!target.ok() && target.error().code == QLatin1String("empty_target"))
                return fail(QStringLiteral("--to needs a device name, an address or a peer link"));
            if (!target.ok())
                return fail(QStringLiteral("malformed peer link: ") + target.error().message);
            options.targets.append(target.value());
        } else if (arg == QLatin1String("--text") && hasValue) {
            // Trimming serves only the check for blank text; what is sent keeps its spaces and
            // line breaks.
            const QString text = args[++i];
            if (text.trimmed().isEmpty())
                return fail(QStringLiteral("--text needs some text"));
            options.texts.append(text);
        } else if (arg == QLatin1String("--wait") && hasValue) {
            bool ok = false;
            // From 0 to 3600 seconds, fractions allowed. With 0, the first poll already counts as
            // the end of the window.
            options.waitSeconds = args[++i].toDouble(&ok);
            if (!ok || options.waitSeconds < 0 || options.waitSeconds > 3600)
                return fail(QStringLiteral("--wait needs a number of seconds"));
        } else {
            return fail(QStringLiteral("unknown option ") + arg);
        }
    }
    // Totals are checked after the loop, since options and paths may come in any order.
    if (options.targets.isEmpty())
        return fail(QStringLiteral("say where to send with --to TARGET"));
    if (options.targets.size() > kMaxTargets)
        return fail(QStringLiteral("at most %1 devices at once").arg(kMaxTargets));
    if (options.paths.isEmpty() && options.texts.isEmpty())
        return fail(QStringLiteral("nothing to send: give files, folders or --text"));
    return options;
}

// _output and _terminal read _options, not the parameter, which has been moved from by then.
SendCommand::SendCommand(AppServices& services, Options options, const AppLocalizations& texts, QObject* parent)
    : QObject(parent)
    , _services(services)
    , _options(std::move(options))
    , _texts(texts)
    , _output(_options.json)
    , _terminal(!_options.json && ::isatty(STDOUT_FILENO)) {}

SendCommand::~SendCommand() {
    // The batch deletes its own temporary folder; one that never reached a batch goes here.
    if (!_batch)
        WinSendPayload::discard(_tempDir);
    // Ended before the batch did (a second Ctrl-C): the receivers are still told.
    else if (_batch->state().isRunning())
        _batch->cancelAll();
}

void SendCommand::start() {
    // One time for all the texts of this send.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& path : std::as_const(_options.paths)) {
        const QFileInfo info(path);
        // The basket is a value: each add returns a new one, which has to be assigned back or the
        // item is lost.
        if (info.isDir())
            _basket = _basket.addFolder(path);
        else
            _basket = _basket.addFiles({{path, info.fileName(), info.size()}});
    }
    for (const QString& text : std::as_const(_options.texts))
        _basket = _basket.addText(text, std::nullopt, now);
    // The payload is built asynchronously and the continuation runs in this object's thread, so
    // _onPayload can use the members without locks.
    WinSendPayload::build(_basket).then(this, [this](const WinSendPayload& payload) { _onPayload(payload); });
}

void SendCommand::_onPayload(const WinSendPayload& payload) {
    // Taken before the first return, so that the destructor can discard the folder on every early
    // end.
    _tempDir = payload.tempDir;
    // An interrupt during the build only sets the flag; it is acted on here.
    if (_interrupted)
        return _end(kExitInterrupted);
    // Exit code 2 stands for sends that end before a batch exists; 1 is kept for batches in which
    // some device did not get the files.
    if (payload.error || payload.files.isEmpty()) {
        CliOutput::error(payload.error ? QStringLiteral("cannot prepare the items to send")
                                       : QStringLiteral("nothing to send: the folders are empty"));
        return _end(2);
    }
    // Beyond what one transfer request carries: say so before looking for anyone.
    if (const std::optional<WinSendRefusal> refusal = WinSendBatchNotifier::checkLimits(
            payload.files, _services.identity(), _services.clock(), _services.deviceNames(),
            _options.flat ? QStringList() : payload.folders)) {
        CliOutput::error(SendFailureText::refusal(_texts, *refusal, payload.files.size()));
        return _end(2);
    }
    _files = payload.files;
    _folders = payload.folders;
    _resolve();
}

void SendCommand::_resolve() {
    // Runs parallel to _options.targets: entry i belongs to target i and stays empty until it is
    // resolved.
    _resolved = QList<std::optional<LocalDevice>>(_options.targets.size());
    bool needsDiscovery = false;
    for (qsizetype i = 0; i < _options.targets.size(); ++i) {
        const SendTarget& target = _options.targets[i];
        // A link is turned into a device right here, so a send to links alone never starts
        // discovery.
        if (target.kind == SendTarget::Kind::link)
            _resolved[i] = SendTargetResolver::deviceFromLink(*target.link, QDateTime::currentDateTime());
        else
            needsDiscovery = true;
    }
    if (!needsDiscovery)
        return _startBatch();
    // Remembered devices settle a name that several identities announce.
    for (const KnownDevice& known : KnownDevicesService(_services.secrets(), _services.preferences()).getAll())
        _remembered.insert(known.fingerprint());

    // Tells interrupt() that discovery is running and has to be stopped.
    _discovering = true;
    _waited.start();
    _services.discovery().start();
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        // With a wait of 2.5 seconds, the first poll at or after 2500 ms is the final one.
        const bool final = _waited.elapsed() >= qint64(_options.waitSeconds * 1000);
        // The order counts: after an interrupt _tryResolve is not called, so no batch can start.
        // The final poll ends the timer whatever the result.
        if (_interrupted || _tryResolve(final) || final) {
            // Deleted later because this code runs inside the timer's own signal.
            poll->deleteLater();
            if (_interrupted)
                _end(kExitInterrupted);
        }
    });
    poll->start(kResolvePollMs);
}

// Returns true when the search is over, either because the batch was started or because the
// command ended with an error, and false to ask again at the next poll. Each call looks at
// everything heard so far.
bool SendCommand::_tryResolve(bool final) {
    const QList<LocalDevice> heard = _services.discovery().devices();
    const auto isRemembered = [this](const QString& fingerprint) { return _remembered.contains(fingerprint); };
    QStringList unknown;
    bool complete = true;
    for (qsizetype i = 0; i < _options.targets.size(); ++i) {
        const SendTarget& target = _options.targets[i];
        if (target.kind == SendTarget::Kind::link)
            continue;
        // Anyone can announce any name: a name is decided on everything heard in the whole window.
        if (SendTargetResolver::waitsForWindow(target) && !final) {
            complete = false;
            continue;
        }
        const TargetResolution resolution =
            SendTargetResolver::resolve(target, heard, isRemembered, QDateTime::currentDateTime());
        // More time cannot settle this, so the command ends at once, even if other targets are
        // still open. The candidates are listed so that the user can pick one.
        if (resolution.outcome == TargetResolution::Outcome::ambiguous) {
            QStringList lines{QStringLiteral("several devices are called %1; give the address of the one you mean, or "
                                             "its peer link:")
                                  .arg(TerminalText::escaped(target.text))};
            for (const LocalDevice& candidate : resolution.candidates) {
                lines << QStringLiteral("  %1  %2  %3")
                             .arg(TerminalText::escaped(candidate.name), candidate.ip,
                                  TerminalText::escaped(SendTargetResolver::shortFingerprint(candidate.fingerprint)));
            }
            _services.discovery().stop();
            _discovering = false;
            CliOutput::error(lines.join(QLatin1Char('\n')));
            _end(2);
            return true;
        }
        // Not an error yet: the device may still be heard. The names collected here are reported
        // only on the final poll.
        if (resolution.outcome == TargetResolution::Outcome::notFound) {
            unknown.append(target.text);
            complete = false;
            continue;
        }
        _resolved[i] = resolution.device;
        // A device heard before its certificate was fetched cannot be reached securely yet: wait for it.
        if (!resolution.device->fingerprint || resolution.device->fingerprint->isEmpty())
            complete = false;
    }
    // One open target holds back all of them, because the batch takes its devices together.
    if (!complete && !final)
        return false;
    _services.discovery().stop();
    _discovering = false;
    // One missing device stops the whole send; nothing goes to those that were found.
    if (!unknown.isEmpty()) {
        CliOutput::error(QStringLiteral("no device found called ") +
                         TerminalText::escaped(unknown.join(QStringLiteral(", "))) +
                         QStringLiteral(" (devices lists what is heard)"));
        _end(2);
        return true;
    }
    _startBatch();
    return true;
}

void SendCommand::_startBatch() {
    // Devices are told apart by address, which is also the key of _printed, so two entries with
    // one address would mix up their output. A device given by name and again by link is added
    // once, at its first place.
    QSet<QString> addresses;
    for (const std::optional<LocalDevice>& device : std::as_const(_resolved)) {
        // The same device named twice gets the files once.
        if (device && !addresses.contains(device->ip)) {
            addresses.insert(device->ip);
            _devices.append(*device);
        }
    }
    _batch = &_services.sendBatch();
    // Connected before start(), so that the first states are printed too.
    connect(_batch, &WinSendBatchNotifier::changed, this,
            [this](const WinSendBatchState&, const WinSendBatchState& next) { _onState(next); });
    _batch->setFlat(_options.flat);
    // The batch belongs to the services and can outlive this command, so its callback holds a
    // QPointer and does nothing once the command is gone.
    _batch->start(
        _devices, _files, _basket.itemCount(), _tempDir,
        [self = QPointer<SendCommand>(this)] {
            if (self)
                self->_onBatchDone();
        },
        _folders);
    // The batch has the folder now; the destructor must not discard it as well.
    _tempDir.reset();
}

void SendCommand::_onState(const WinSendBatchState& state) {
    if (_options.json)
        _printJson(state);
    else if (_terminal)
        _drawTerminal(state);
    else
        _printPlain(state);
    // Updated after printing, because _printJson and _printPlain compare the new state with what
    // is stored here.
    for (const WinDeviceSend& send : state.sends)
        _printed.insert(send.device.ip, send);
}

// Writes at most one event per device and state. The first match wins: an outcome on reaching a
// final phase, a phase event on any other new phase, progress when bytesSent has moved, and
// otherwise nothing.
void SendCommand::_printJson(const WinSendBatchState& state) {
    for (const WinDeviceSend& send : state.sends) {
        const auto before = _printed.find(send.device.ip);
        // A device not printed before counts as a new phase. The progress branch is reached only
        // when this is false, so before is valid there.
        const bool newPhase = before == _printed.end() || before->phase != send.phase;
        Json event = {{"device", utf8(send.device.name)}, {"address", utf8(send.device.ip)}};
        if (send.isFinal()) {
            if (!newPhase)
                continue;
            event["event"] = "outcome";
            event["phase"] = utf8(EnumNames::wireName(send.phase));
            // The failure is the stable name for scripts, the message is in the user's language
            // and the detail is the technical text, left out when there is none.
            if (send.failure) {
                event["failure"] = utf8(EnumNames::wireName(*send.failure));
                event["message"] = utf8(_failureText(send));
                if (send.failureMessage)
                    event["detail"] = utf8(*send.failureMessage);
            }
        } else if (newPhase) {
            event["event"] = "phase";
            event["phase"] = utf8(EnumNames::wireName(send.phase));
            if (send.phase == WinDeviceSendPhase::Sending) {
                event["totalBytes"] = send.totalBytes;
                event["totalFiles"] = send.totalFiles;
            }
        } else if (send.phase == WinDeviceSendPhase::Sending && before->bytesSent != send.bytesSent) {
            event["event"] = "progress";
            event["progress"] = send.progress;
            event["bytesSent"] = send.bytesSent;
            event["totalBytes"] = send.totalBytes;
            event["speedMBps"] = send.speedMBps;
            event["fileIndex"] = send.fileIndex;
            event["totalFiles"] = send.totalFiles;
        } else {
            continue;
        }
        _output.event(event, {});
    }
}

// One line per phase and device, without progress, so that output sent to a file stays short.
void SendCommand::_printPlain(const WinSendBatchState& state) {
    for (const WinDeviceSend& send : state.sends) {
        const auto before = _printed.find(send.device.ip);
        if (before != _printed.end() && before->phase == send.phase)
            continue;
        CliOutput::line(TerminalText::escaped(send.device.name) + QStringLiteral(": ") + _statusText(send));
    }
}

QString SendCommand::_statusText(const WinDeviceSend& send) const {
    switch (send.phase) {
    case WinDeviceSendPhase::Preparing:
        return _texts.wtPreparing();
    case WinDeviceSendPhase::Waiting:
        return _texts.wtWaitingFor(TerminalText::escaped(send.device.name)) + QStringLiteral(" · ") +
               _texts.wtWaitingSeconds(send.acceptanceCountdown);
    case WinDeviceSendPhase::Sending: {
        // Rounded down, so 0.999 shows 99 and 100 appears only when progress reaches 1.
        const int percent = int(std::floor(send.progress * 100));
        QString text = _texts.wtSendingPercent(percent) + QStringLiteral(" · ") +
                       TransferBytesFormat::formatTransferBytes(send.bytesSent) + QStringLiteral(" / ") +
                       TransferBytesFormat::formatTransferBytes(send.totalBytes);
        // At speed 0 no time left can be worked out, so the text ends after the byte counts.
        if (send.speedMBps > 0) {
            text += QStringLiteral(" · ") + TransferTimeText::speed(send.speedMBps) + QStringLiteral(" · ") +
                    TransferTimeText::timeLeft(_texts, send.totalBytes - send.bytesSent, send.speedMBps);
        }
        return text;
    }
    case WinDeviceSendPhase::Sent:
        // The line is about a single device, hence 1.
        return _texts.wtSentToDevices(1);
    case WinDeviceSendPhase::Failed:
        return _failureText(send);
    case WinDeviceSendPhase::Cancelled:
        return _texts.wtTransferEnded();
    }
    return {};
}

QString SendCommand::_failureText(const WinDeviceSend& send) const {
    // A failed send without a reason is worded as Other.
    const WinSendFailure failure = send.failure.value_or(WinSendFailure::Other);
    QString text = SendFailureText::text(_texts, failure, TerminalText::escaped(send.device.name));
    // `other` reads like an unreachable device; the technical text is what tells the cases apart.
    if (failure == WinSendFailure::Other && send.failureMessage)
        text += QStringLiteral(" (") + TerminalText::escaped(*send.failureMessage) + QLatin1Char(')');
    return text;
}

void SendCommand::_drawTerminal(const WinSendBatchState& state) {
    // One line per device, redrawn in place.
    QByteArray out;
    // Each line ends with a newline, so after three devices the cursor is below the third, and
    // going up 3 returns to the first. Skipped on the first draw, because terminals read a count
    // of 0 as 1.
    if (_drawnLines > 0)
        out += "\x1b[" + QByteArray::number(_drawnLines) + "A";
    for (const WinDeviceSend& send : state.sends)
        out += "\r\x1b[2K" +
               (TerminalText::escaped(send.device.name) + QStringLiteral("  ") + _statusText(send)).toUtf8() + '\n';
    _drawnLines = int(state.sends.size());
    // The whole block goes out in one write, so a half-drawn state is not left waiting in the
    // buffer.
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
}

void SendCommand::_onBatchDone() {
    // A copy, taken because clear() below empties the batch's state while the counts are still
    // needed.
    const WinSendBatchState state = _batch->state();
    const int sent = state.sentCount();
    const int total = int(state.sends.size());
    _output.event({{"event", "finished"}, {"sent", sent}, {"devices", total}, {"interrupted", _interrupted}},
                  sent == total ? QString() : _texts.wtSentFailed(sent, total - sent));
    // An interrupt outranks the counts. Otherwise 3 of 3 sent gives 0, and 2 of 3 gives 1 with a
    // line saying 2 sent and 1 failed; cancelled sends count as failed there.
    const int code = _interrupted ? kExitInterrupted : sent == total ? 0 : 1;
    _batch->clear();
    _endWhenCancelsDelivered(code);
}

// What happens depends on the stage. A running batch is cancelled and the command ends through
// _onBatchDone; a search is stopped and ends at once; while the payload is being built only the
// flag is set, and _onPayload ends the command.
void SendCommand::interrupt() {
    if (_interrupted) // a second Ctrl-C does not wait any longer
        return _end(kExitInterrupted);
    _interrupted = true;
    if (_batch && _batch->state().isRunning())
        return _batch->cancelAll();
    if (_discovering) {
        _services.discovery().stop();
        return _end(kExitInterrupted);
    }
}

// Waits for the cancel messages, but no longer than 5 seconds. Drained and the timer may both call
// end; _end ignores the second call.
void SendCommand::_endWhenCancelsDelivered(int exitCode) {
    PeerCancelNotifier& cancels = _services.peerCancels();
    const auto end = [this, exitCode] { _end(exitCode); };
    // Even with nothing pending the end goes through the event loop, so finished is not emitted
    // from inside the batch's callback.
    if (cancels.pending() == 0)
        return void(QTimer::singleShot(0, this, end));
    connect(&cancels, &PeerCancelNotifier::drained, this, end);
    QTimer::singleShot(kCancelDeliveryMs, this, end);
}

// Several paths can arrive here, such as a second Ctrl-C during the wait for cancels; the first
// exit code stands.
void SendCommand::_end(int exitCode) {
    if (_ended)
        return;
    _ended = true;
    Q_EMIT finished(exitCode);
}

} // namespace lumadrop
