/*
 * Turns the latest receive state into the values the desk's QML binds to. The constructor copies
 * the notifier's current state; each later change arrives in show(), which replaces the copy and
 * lets the publisher announce what differs. Texts are computed on every read from that copy and
 * the current catalogue, so nothing but the state and the remember choice has to be kept in step.
 * User answers go the other way, straight to the notifier, and do not alter the copy here.
 */
#include "ui/ReceiveDeskController.h"

#include "composition/AppServices.h"
#include "identity/DeviceNameUtils.h"
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "receive/WinReceiveNotifier.h"
#include "send/TransferBytesFormat.h"
#include "send/TransferTimeText.h"
#include "ui/IsolatedText.h"

#include <algorithm>
#include <cmath>

namespace lumadrop {

ReceiveDeskController::ReceiveDeskController(WinReceiveNotifier* receive, ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _receive(receive)
    , _textSource(texts) {
    // A language change leaves the state alone but changes what the text getters return, so
    // publishing again is enough to refresh them.
    _textSource.follow(this, [this] { _publisher.publish(*this); });
    if (_receive) {
        // The signal reports only later changes, so a request already pending at construction has
        // to be picked up here.
        _state = _receive->state();
        connect(_receive, &WinReceiveNotifier::changed, this,
                [this](const WinReceiveState&, const WinReceiveState& next) { show(next); });
    }
}

const AppLocalizations& ReceiveDeskController::_texts() const { return _textSource.catalogue(); }

// The remember choice survives only while the same transferId stays pending: a countdown tick
// keeps it, while a second request or a move to Receiving clears it. The comparison needs the old
// _state, so it must come before the assignment.
void ReceiveDeskController::show(const WinReceiveState& state) {
    // A new request (or leaving the pending view) starts the remember choice afresh.
    const bool samePending = state.phase() == WinReceivePhase::PendingRequest &&
                             _state.phase() == WinReceivePhase::PendingRequest && state.request() && _state.request() &&
                             state.request()->transferId == _state.request()->transferId;
    if (!samePending)
        _remember = false;
    _state = state;
    _publisher.publish(*this);
}

// Works in whole seconds, rounded down: 999 ms reads as under a second, 59,900 ms as 59 seconds,
// and 125,000 ms as 2 minutes 5 seconds.
QString ReceiveDeskController::durationText(const AppLocalizations& texts, std::chrono::milliseconds elapsed) {
    const qint64 s = elapsed.count() / 1000;
    if (s < 1)
        return texts.wtUnderASecond();
    const qint64 m = s / 60;
    return m > 0 ? texts.wtMinutesSeconds(m, s - 60 * m) : texts.wtSeconds(s);
}

// The request's file count wins over the state's own, which serves when there is no request. Only
// a folder transfer with known roots gets the tree summary.
QString ReceiveDeskController::itemLabel(const AppLocalizations& texts, const WinReceiveState& state) {
    const qint64 n = state.request() ? state.request()->fileCount() : state.fileCount();
    if (state.isFolder() && state.request() && !state.request()->roots.isEmpty())
        return CatalogueTexts::treeSummary(texts, state.request()->roots, n);
    return state.isFolder() ? texts.wtFolderCount(n) : texts.wtItemCount(n);
}

QString ReceiveDeskController::noteText(const AppLocalizations& texts, std::optional<WinReceiveNote> note) {
    return texts.pattern(winReceiveNoteMessageKey(note));
}

QString ReceiveDeskController::figuresLine(const AppLocalizations& texts, const WinReceiveState& state) {
    QStringList parts;
    // Rounded to the nearest percent: a progress of 0.426 shows as 43%.
    parts << QString::number(qint64(std::llround(state.progress() * 100))) + QLatin1Char('%');
    const double speed = state.speedMBps();
    // At or below this speed both the speed and the time left are dropped from the line.
    if (speed > 0.01) {
        parts << TransferTimeText::speed(speed);
        // Held at zero, so receiving more bytes than the stated total never gives a negative
        // remainder.
        const qint64 left = std::max<qint64>(state.totalBytes() - state.bytesReceived(), 0);
        const qint64 seconds = TransferTimeText::secondsLeft(left, speed).value_or(0);
        if (seconds > 0)
            parts << texts.wtSecondsLeft(seconds);
    }
    // The index counts from zero, so index 1 of 3 shows as file 2 of 3; the cap keeps an index
    // that has reached the count from showing 4 of 3.
    if (state.fileCount() > 1)
        parts << texts.wtFilesProgress(std::min(state.fileIndex() + 1, state.fileCount()), state.fileCount());
    return CatalogueTexts::joinRuns(texts, parts);
}

bool ReceiveDeskController::isTextTransfer(const WinReceiveState& state) {
    return state.request() && state.request()->fileCount() == 1 &&
           state.request()->files.first().type == QStringLiteral("text/plain");
}

ReceiveDeskController::View ReceiveDeskController::view() const {
    switch (_state.phase()) {
    case WinReceivePhase::PendingRequest:
        return PendingView;
    case WinReceivePhase::Receiving:
        return ProgressView;
    case WinReceivePhase::Done:
        return DoneView;
    case WinReceivePhase::Idle:
        break;
    }
    return NoView;
}

// The one source for the sender's name: sender() wraps it for display, while initials() works on
// the plain text. A name of only spaces counts as missing.
QString ReceiveDeskController::_senderPlain() const {
    const QString name = _state.request() ? _state.request()->senderName.trimmed() : QString();
    return name.isEmpty() ? _texts().wtNearbyDevice() : name;
}

QString ReceiveDeskController::sender() const { return IsolatedText::wrap(_senderPlain()); }

QString ReceiveDeskController::initials() const { return DeviceNameUtils::initials(_senderPlain()).toUpper(); }

int ReceiveDeskController::senderColor() const { return _state.request() ? _state.request()->senderColor : 0; }

double ReceiveDeskController::ringValue() const {
    switch (_state.phase()) {
    case WinReceivePhase::PendingRequest:
        // The ring drains over 120 seconds: 30 seconds left gives 0.25, and anything above 120
        // stays full.
        return std::clamp(_state.secondsLeft() / 120.0, 0.0, 1.0);
    case WinReceivePhase::Receiving:
        return _state.progress();
    case WinReceivePhase::Done:
        return 1.0;
    case WinReceivePhase::Idle:
        break;
    }
    return 0.0;
}

QString ReceiveDeskController::title() const {
    const AppLocalizations& texts = _texts();
    switch (_state.phase()) {
    case WinReceivePhase::PendingRequest:
        return texts.wtWantsToSend(sender());
    case WinReceivePhase::Receiving:
        return texts.wtReceivingFrom(sender());
    case WinReceivePhase::Done:
        return _state.succeeded() ? texts.wtReceivedFrom(sender()) : texts.wtTransferEnded();
    case WinReceivePhase::Idle:
        break;
    }
    return {};
}

QString ReceiveDeskController::summary() const {
    if (!_state.request() || _state.request()->files.isEmpty())
        return {};
    // A folder transfer without roots falls through to the summary built from the file names.
    if (_state.isFolder() && !_state.request()->roots.isEmpty())
        return CatalogueTexts::treeSummary(_texts(), _state.request()->roots, _state.request()->fileCount());
    QStringList names;
    for (const TransferFileInfo& file : _state.request()->files)
        names << file.name;
    return CatalogueTexts::transferCategorySummary(_texts(), names, _state.isFolder());
}

QString ReceiveDeskController::totalSize() const {
    if (!_state.request() || _state.request()->files.isEmpty())
        return {};
    return _texts().wtTotalSize(TransferBytesFormat::formatTransferBytes(_state.request()->totalSize()));
}

QString ReceiveDeskController::currentFile() const {
    return _state.currentFileName().isEmpty() ? _texts().wtPreparingTransfer()
                                              : IsolatedText::wrap(_state.currentFileName());
}

QString ReceiveDeskController::figures() const { return figuresLine(_texts(), _state); }

QString ReceiveDeskController::detail() const {
    const AppLocalizations& texts = _texts();
    // Any state that has not succeeded yields the note's text; count, size and duration appear
    // only after success.
    if (!_state.succeeded())
        return noteText(texts, _state.note());
    return CatalogueTexts::joinRuns(texts, {itemLabel(texts, _state),
                                            TransferBytesFormat::formatTransferBytes(_state.totalBytes()),
                                            durationText(texts, _state.elapsed())});
}

QString ReceiveDeskController::shownSavedPath() const {
    // A received text has no path to show here, nor has a transfer that did not succeed.
    if (!_state.succeeded() || isTextTransfer(_state))
        return {};
    const QString path = _state.savedPathText();
    return path.isEmpty() ? QString() : IsolatedText::wrap(path);
}

// Without a sender fingerprint the toggle stays hidden, and rememberChoice() then gives false
// whatever _remember holds.
bool ReceiveDeskController::showRemember() const {
    return _state.phase() == WinReceivePhase::PendingRequest && _state.request() &&
           !_state.request()->senderFingerprint.isEmpty();
}

void ReceiveDeskController::setRemember(bool remember) {
    if (remember == _remember)
        return;
    _remember = remember;
    _publisher.publish(*this);
}

bool ReceiveDeskController::showIntoExisting() const {
    return _state.phase() == WinReceivePhase::PendingRequest && !_state.existingFolders().isEmpty();
}

QString ReceiveDeskController::intoExistingLabel() const {
    return showIntoExisting() ? _texts().wtAddToExistingFolder(IsolatedText::wrap(_state.existingFolders().first()))
                              : QString();
}

void ReceiveDeskController::toggleIntoExisting() {
    // Only asks the notifier for the opposite value; intoExisting() keeps returning the old one
    // until a new state reaches show().
    if (_receive && showIntoExisting())
        _receive->setIntoExisting(!_state.intoExisting());
}

void ReceiveDeskController::accept() {
    // _receive is a QPointer and turns null when the notifier is destroyed, so this and the other
    // answers then do nothing.
    if (_receive)
        _receive->accept(rememberChoice());
}

void ReceiveDeskController::decline() {
    if (_receive)
        _receive->decline();
}

void ReceiveDeskController::cancel() {
    if (_receive)
        _receive->cancel();
}

void ReceiveDeskController::done() {
    if (_receive)
        _receive->reset();
}

} // namespace lumadrop
