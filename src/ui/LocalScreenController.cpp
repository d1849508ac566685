/*
 * Runs the transfer page: it keeps copies of the basket, batch, device and receive states,
 * combines them with its own mode, selection and tray flags, and derives from both what the page
 * shows. Changes to this state are followed by _rebuild(), which settles the stage, refreshes the
 * orb model and then publishes the properties. Actions call the holders, whose changed signals
 * come back through basketChanged(), batchChanged(), incomingChanged() and devicesChanged().
 * Sending goes from send() through an asynchronous payload build to _onPayload(), with _preparing
 * locking the basket, the device choice and the mode in between. Holder pointers may be null.
 */
#include "ui/LocalScreenController.h"

#include "core/Clock.h"
#include "core/Timer.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/DeviceNameUtils.h"
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "protocol/TransferLimits.h"
#include "receive/WinReceiveNotifier.h"
#include "send/SendFailureText.h"
#include "send/TextLimits.h"
#include "send/WinPayloadError.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinSendPayload.h"
#include "settings/GeneralPrefsNotifier.h"
#include "ui/IsolatedText.h"
#include "ui/SendDeckTexts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMetaEnum>
#include <QtConcurrent>

namespace lumadrop {

namespace {

// The phase as QML reads it: "preparing", "waiting", "sending", "sent", "failed" or "cancelled".
QString phaseName(WinDeviceSendPhase phase) {
    // valueToKey() gives null for a value that is not in the enum, which turns into an empty
    // string here. The check below keeps name[0] from reading past the end of it; otherwise just
    // the first letter changes, so Sending becomes "sending".
    const char* key = QMetaEnum::fromType<WinDeviceSendPhase>().valueToKey(int(phase));
    QString name = QString::fromLatin1(key);
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

} // namespace

// Each holder that is present is read once and then followed, since its signal tells of later
// changes but not of the state it already has. Without a holder the matching member keeps its
// default value, and the page still works from the states handed to the public ...Changed methods.
LocalScreenController::LocalScreenController(Holders holders, Clock& clock, ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _holders(holders)
    , _clock(clock)
    , _textSource(texts)
    , _tempRoot(QDir::tempPath()) {
    _textSource.follow(this, [this] { _rebuild(); });
    if (_holders.selection) {
        _basket = _holders.selection->state();
        connect(_holders.selection, &WinSelectionNotifier::changed, this,
                [this](const WinSendBasket&, const WinSendBasket& next) { basketChanged(next); });
    }
    if (_holders.batch) {
        _batch = _holders.batch->state();
        connect(_holders.batch, &WinSendBatchNotifier::changed, this,
                [this](const WinSendBatchState&, const WinSendBatchState& next) { batchChanged(next); });
    }
    if (_holders.receive) {
        _incoming = _holders.receive->state();
        // A request that came in before this screen was built still has to be answered here.
        _receiveMode =
            _incoming.phase() == WinReceivePhase::PendingRequest || _incoming.phase() == WinReceivePhase::Receiving;
        connect(_holders.receive, &WinReceiveNotifier::changed, this,
                [this](const WinReceiveState&, const WinReceiveState& next) { incomingChanged(next); });
    }
    if (_holders.devices) {
        _devices = _holders.devices->state();
        connect(_holders.devices, &DiscoveredDevicesState::changed, this,
                [this](const DiscoveredDevices&, const DiscoveredDevices& next) { devicesChanged(next); });
    }
    if (_holders.deviceName)
        connect(_holders.deviceName, &DeviceNameNotifier::changed, this, &LocalScreenController::_rebuild);
    // Taken after the initial states are in, so that the first _rebuild() does not mistake the
    // starting stage for a change and set a direction for it.
    _lastStage = stage();
    _orbModel.show(orbs());
    // Opened before the first _publish(), because it sets _scanning and does not announce it
    // itself.
    _openDiscoveryWindow();
    _publish();
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// Timer type, which the header only declares.
LocalScreenController::~LocalScreenController() = default;

const AppLocalizations& LocalScreenController::_texts() const { return _textSource.catalogue(); }

void LocalScreenController::_notify(const QString& message, const QString& tone) {
    Q_EMIT notice(message, tone, kNoticeMs);
}

// The receive view outranks the deck: with both true the result is ReceiveStage, and the basket or
// batch shows again once the receive view ends.
LocalScreenController::Stage LocalScreenController::stageFor(bool receiveView, bool sendContent) {
    if (receiveView)
        return ReceiveStage;
    return sendContent ? DeckStage : EmptyStage;
}

double LocalScreenController::intensityFor(bool receiveView, const WinReceiveState& incoming,
                                           const WinSendBatchState& batch, bool sendContent) {
    // The receive view is decided first, so a running batch has no effect on the value while it is
    // shown. Done is the one phase that also looks at the outcome: 0.62 for success, 0.30
    // otherwise.
    if (receiveView) {
        switch (incoming.phase()) {
        case WinReceivePhase::Idle:
            return 0.34;
        case WinReceivePhase::PendingRequest:
            return 0.52;
        case WinReceivePhase::Receiving:
            return 0.90;
        case WinReceivePhase::Done:
            return incoming.succeeded() ? 0.62 : 0.30;
        }
    }
    // One device in the Sending phase is enough for full intensity. With three devices, two
    // waiting and one sending, the result is 1.0; while all three are still waiting it is 0.45.
    if (batch.isRunning()) {
        for (const WinDeviceSend& send : batch.sends) {
            if (send.phase == WinDeviceSendPhase::Sending)
                return 1.0;
        }
        return 0.45;
    }
    // A single successful device counts as success here: one sent out of four gives 0.58, none
    // gives 0.28.
    if (batch.isFinished())
        return batch.sentCount() > 0 ? 0.58 : 0.28;
    return sendContent ? 0.42 : 0.05;
}

// A transfer that is not idle holds the receive view open even when _receiveMode is false; in the
// other direction, the chosen mode keeps the view open after the transfer has gone back to idle.
bool LocalScreenController::receiveView() const { return _receiveMode || _incoming.phase() != WinReceivePhase::Idle; }

// An active batch keeps the deck on screen even if the basket is empty.
bool LocalScreenController::sendContent() const { return !_basket.isEmpty() || _batch.isActive(); }

// The common guard of the methods that change the basket. It tests isActive() where
// modeDockEnabled() tests isRunning(), so a batch that is active but no longer running still locks
// the basket while the mode can already be switched.
bool LocalScreenController::basketEditable() const {
    return !_preparing && !_batch.isActive() && _incoming.phase() == WinReceivePhase::Idle;
}

bool LocalScreenController::modeDockEnabled() const {
    return !_preparing && !_batch.isRunning() && _incoming.phase() == WinReceivePhase::Idle;
}

LocalScreenController::Stage LocalScreenController::stage() const { return stageFor(receiveView(), sendContent()); }

double LocalScreenController::backgroundIntensity() const {
    return intensityFor(receiveView(), _incoming, _batch, sendContent());
}

QString LocalScreenController::statusLine() const {
    return SendDeckTexts::statusLine(_texts(), _batch, _devices.devices.isEmpty(), _scanning, int(_selection.size()));
}

QString LocalScreenController::countPill() const {
    return SendDeckTexts::countPill(_texts(), SendDeckTexts::count(_batch, int(_selection.size())));
}

// Uses the same count as countPill(), so the two agree on what is counted, during a batch as well
// as outside one.
bool LocalScreenController::atLimit() const {
    return SendDeckTexts::count(_batch, int(_selection.size())) >= SendDeckTexts::kMaxDevices;
}

QString LocalScreenController::sendLabel() const {
    return SendDeckTexts::sendButtonLabel(_texts(), _preparing, _devices.devices, _selection);
}

QString LocalScreenController::itemsReady() const { return _texts().wtItemsReady(_basket.itemCount()); }

QString LocalScreenController::itemsDetail() const {
    // The folders' files count once every folder of the basket is counted.
    std::optional<WinSendPayload::FolderContents> folders = WinSendPayload::FolderContents{};
    // A single folder without a count drops the whole sum, so that no partial total is shown. With
    // two folders, one counted at 10 files and one still pending, no folder contents are passed
    // on; once the second arrives with 5, the sum is 15. A basket without folders passes zeros,
    // not an empty optional.
    for (const QString& folder : _basket.folders()) {
        const auto counted = _folderContents.constFind(folder);
        if (counted == _folderContents.constEnd()) {
            folders.reset();
            break;
        }
        folders->files += counted->files;
        folders->bytes += counted->bytes;
    }
    return SendDeckTexts::itemsDetail(_texts(), _basket, folders);
}

void LocalScreenController::_countFolders() {
    const QPointer<LocalScreenController> self(this);
    for (const QString& folder : _basket.folders()) {
        // Basket changes call this again for folders already handled, so both the finished counts
        // and those still running are skipped. Without _counting, a second change during a long
        // count would start another one for the same folder.
        if (_folderContents.contains(folder) || _counting.contains(folder))
            continue;
        _counting.insert(folder);
        // Listing a large tree takes a while: off the event loop, and shown once known.
        QtConcurrent::run([folder] {
            return WinSendPayload::countFolder(folder);
        }).then(this, [self, folder](const WinSendPayload::FolderContents& contents) {
            if (!self)
                return;
            self->_counting.remove(folder);
            self->_folderContents.insert(folder, contents);
            self->_rebuild();
        });
    }
}

// An active batch takes the foot of the deck whatever is selected. Outside one, the send button
// needs at least one chosen device, and the spacer stands in for it until then.
LocalScreenController::FooterKind LocalScreenController::footerKind() const {
    if (_batch.isActive())
        return BatchFooterKind;
    return _selection.isEmpty() ? SpacerFooterKind : SendFooterKind;
}

BatchFooter LocalScreenController::footer() const { return SendDeckTexts::footer(_texts(), _batch); }

BatchLine LocalScreenController::batchLine() const {
    return _batch.isActive() ? SendDeckTexts::batchLine(_texts(), _batch) : BatchLine{};
}

QList<DeviceOrbRow> LocalScreenController::orbs() const {
    const AppLocalizations& texts = _texts();
    const bool inBatch = _batch.isActive();
    QList<LocalDevice> shown;
    // During a batch the row comes from the batch and not from discovery, so a device that drops
    // out of the discovered list keeps its orb and its progress.
    if (inBatch) {
        for (const WinDeviceSend& send : _batch.sends)
            shown << send.device;
    } else {
        shown = _devices.devices;
    }
    // Two devices may carry the same name: those are told apart by their addresses.
    QHash<QString, int> sameName;
    for (const LocalDevice& device : std::as_const(shown))
        ++sameName[device.name];
    QList<DeviceOrbRow> orbs;
    for (const LocalDevice& device : std::as_const(shown)) {
        // Transfers are matched by address, not by name, since names can repeat. A device with a
        // transfer is not marked selected, even if its address is still in _selection.
        const std::optional<WinDeviceSend> entry = _batch.transferFor(device.ip);
        const bool selected = !entry && _selection.contains(device.ip);
        // For two devices both called Desk the count is 2, so named is false for each. Outside a
        // batch both then show their address as status; in a batch the status stays that of the
        // transfer, and the address is still added to the spoken name.
        const bool named = sameName.value(device.name) < 2;
        // Outside a batch the check mark shows the selection, so the line under the name can hold the address.
        const QString status =
            named || entry ? SendDeckTexts::orbStatus(texts, entry, selected) : IsolatedText::wrap(device.ip);
        const QString name = IsolatedText::wrap(device.name);
        const QString spoken = named ? name : QString(name + QStringLiteral(" (") + device.ip + QLatin1Char(')'));
        DeviceOrbRow orb;
        orb.name = name;
        orb.ip = device.ip;
        orb.color = device.color;
        orb.initials = DeviceNameUtils::initials(device.name).toUpper();
        orb.status = status;
        orb.statusColour = SendDeckTexts::orbColour(entry);
        orb.selected = selected;
        orb.inBatch = entry.has_value();
        orb.phase = entry ? phaseName(entry->phase) : QString();
        orb.progress = entry ? entry->progress : 0.0;
        // Mirrors the guard in toggleDevice(), so an orb does not look tappable when the tap would
        // be ignored. Change the two together.
        orb.tappable = !inBatch && !_preparing;
        orb.failureText =
            entry && entry->phase == WinDeviceSendPhase::Failed ? SendDeckTexts::longFailure(texts, *entry) : QString();
        // In a batch the spoken state is the visible status. Outside it the status may hold an
        // address, so the state is given in words of its own, as in "Desk, available".
        const QString state = inBatch ? status : (selected ? QStringLiteral("selected") : QStringLiteral("available"));
        orb.accessibleName = spoken + QStringLiteral(", ") + state;
        orbs << orb;
    }
    return orbs;
}

// Picks its list by the same test as orbs() and keeps its order, so the key stands for the row on
// screen. Progress, status and selection are left out on purpose of the key: they change an orb
// without changing the row.
QString LocalScreenController::orbRowKey() const {
    QStringList ips;
    if (_batch.isActive()) {
        for (const WinDeviceSend& send : _batch.sends)
            ips << send.device.ip;
    } else {
        for (const LocalDevice& device : _devices.devices)
            ips << device.ip;
    }
    return ips.join(QLatin1Char('|'));
}

QString LocalScreenController::ownName() const {
    const QString name = _holders.deviceName ? _holders.deviceName->state() : QString();
    return name.isEmpty() ? _texts().wtThisPC() : name;
}

QString LocalScreenController::badgeLetter() const { return badgeLetterFor(ownName()); }

// Takes a whole grapheme rather than the first QChar, so a letter with a combining mark, or a
// character stored as a surrogate pair, is not cut in two. " anna " gives "A", and a name of
// spaces gives "L".
QString LocalScreenController::badgeLetterFor(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("L") : TextLimits::firstGraphemes(trimmed, 1).toUpper();
}

void LocalScreenController::_rebuild() {
    const Stage now = stage();
    // The direction is set just when the stage differs from the last one, and otherwise keeps its
    // value through later rebuilds. Deck to receive gives 1, receive to deck or empty gives -1,
    // and empty to deck gives 0. It has to be settled before _publish(), so that stage and
    // direction are announced together.
    if (now != _lastStage) {
        _stageDirection = now == ReceiveStage ? 1 : (_lastStage == ReceiveStage ? -1 : 0);
        _lastStage = now;
    }
    _orbModel.show(orbs());
    _publish();
}

void LocalScreenController::_publish() { _publisher.publish(*this); }

void LocalScreenController::_openDiscoveryWindow() {
    // The timer is made and connected once and then reused; connecting again on each call would
    // run the handler several times per timeout. Stopping it first gives a window opened during
    // another its full kDiscoveryWindowMs.
    if (_windowTimer)
        _windowTimer->stop();
    else {
        _windowTimer = _clock.createTimer();
        _windowTimer->setSingleShot(true);
        connect(_windowTimer.get(), &Timer::timeout, this, [this] {
            _scanning = false;
            _rebuild();
        });
    }
    // Nothing is announced here, so the caller has to publish or rebuild afterwards.
    _scanning = true;
    _windowTimer->start(std::chrono::milliseconds(kDiscoveryWindowMs));
}

// Changes the flag alone; callers follow it with _rebuild() to show the change.
void LocalScreenController::_switchToSend() { _receiveMode = false; }

void LocalScreenController::devicesChanged(const DiscoveredDevices& devices) {
    _devices = devices;
    if (!_devices.devices.isEmpty() && _windowTimer)
        _windowTimer->stop();
    // Selected addresses that are no longer listed are dropped, with the order of the rest kept.
    // This waits while a payload is being prepared or a batch is active, so a device that
    // disappears for a moment does not alter the choice under a transfer.
    if (!_batch.isActive() && !_preparing) {
        QStringList kept;
        for (const QString& ip : std::as_const(_selection)) {
            const bool listed = std::any_of(_devices.devices.cbegin(), _devices.devices.cend(),
                                            [&ip](const LocalDevice& device) { return device.ip == ip; });
            if (listed)
                kept << ip;
        }
        _selection = kept;
    }
    _rebuild();
}

void LocalScreenController::incomingChanged(const WinReceiveState& incoming) {
    // Compared with the previous state, so this must be worked out before _incoming is
    // overwritten. A further update that is still PendingRequest is not a new arrival.
    const bool arrived =
        incoming.phase() == WinReceivePhase::PendingRequest && _incoming.phase() != WinReceivePhase::PendingRequest;
    _incoming = incoming;
    // A new request brings the page to the receive view and closes the trays. If the page is
    // already in receive mode, the trays are left as they are.
    if (arrived && !_receiveMode) {
        _receiveMode = true;
        _sendOptions = _addOptions = false;
    }
    _rebuild();
}

void LocalScreenController::batchChanged(const WinSendBatchState& batch) {
    _batch = batch;
    _rebuild();
}

void LocalScreenController::basketChanged(const WinSendBasket& basket) {
    _basket = basket;
    // Counts are of the folder as it was when added: a cleared basket counts afresh next time.
    if (basket.folders().isEmpty())
        _folderContents.clear();
    // Comes after the new basket is stored and old counts are cleared, because it reads both to
    // decide which folders still need counting.
    _countFolders();
    _rebuild();
}

void LocalScreenController::setMode(Mode mode) {
    // A refused switch changes nothing and gives no notice. An accepted one also closes both
    // trays, even when the mode stays the same.
    if (!modeDockEnabled())
        return;
    _receiveMode = mode == ReceiveMode;
    _sendOptions = _addOptions = false;
    _rebuild();
}

void LocalScreenController::toggleSendOptions() {
    _sendOptions = !_sendOptions;
    _rebuild();
}

void LocalScreenController::toggleAddOptions() {
    _addOptions = !_addOptions;
    _rebuild();
}

// Returns false without a rebuild when no tray was open, which lets the caller use the key press
// for something else.
bool LocalScreenController::closeOptions() {
    if (!_sendOptions && !_addOptions)
        return false;
    _sendOptions = _addOptions = false;
    _rebuild();
    return true;
}

void LocalScreenController::toggleDevice(const QString& ip) {
    if (_batch.isActive() || _preparing)
        return;
    // Removal is tested before the limit, so a chosen device can still be taken off when
    // kMaxDevices is reached. At the limit, a further device leaves the selection as it was and
    // gives a notice.
    if (_selection.contains(ip))
        _selection.removeAll(ip);
    else if (_selection.size() < SendDeckTexts::kMaxDevices)
        _selection << ip;
    else
        _notify(_texts().wtDeviceLimit());
    _rebuild();
}

void LocalScreenController::refresh() {
    if (_refreshing || _batch.isActive())
        return;
    // Set before discovery is asked, so that a second call returns early until the settle delay
    // has run out.
    _refreshing = true;
    _openDiscoveryWindow();
    _rebuild();
    const QPointer<LocalScreenController> page(this);
    // Runs once discovery reports back, or at once when there is no discovery service, and clears
    // _refreshing kRefreshSettleMs (900 ms) later. The guarded pointer covers a page destroyed
    // before discovery answers.
    auto settle = [page] {
        if (!page)
            return;
        page->_clock.singleShot(std::chrono::milliseconds(kRefreshSettleMs), page, [page] {
            page->_refreshing = false;
            page->_rebuild();
        });
    };
    if (_holders.discovery)
        _holders.discovery->refresh(settle);
    else
        settle();
}

void LocalScreenController::addFiles(const QList<PickedFile>& files) {
    if (files.isEmpty() || !basketEditable())
        return;
    // A negative limit means that no size is checked, which is also the case without a preferences
    // holder.
    const qint64 limit = _holders.prefs ? _holders.prefs->state().fileSizeWarningBytes() : -1;
    QList<PickedFile> large;
    if (limit >= 0) {
        for (const PickedFile& file : files) {
            // A file of exactly the limit is not large; one byte more is.
            if (file.size > limit)
                large << file;
        }
    }
    if (large.isEmpty()) {
        _addFilesNow(files);
        return;
    }
    // All the files are held back, not just the large ones, so the answer applies to the whole
    // lot. A non-empty _pendingFiles is also what makes largeFileQuestion() true.
    _pendingFiles = files;
    const AppLocalizations& texts = _texts();
    // The preferences holder is not null here: without it the limit is -1, large stays empty and
    // the method has already returned.
    _largeBody = texts.wtLargeFilesBody(large.size(), _holders.prefs->state().fileSizeWarning);
    _largeLines.clear();
    // Seven large files give five lines and then "+2 more"; exactly five give five lines and no
    // remainder.
    for (qsizetype i = 0; i < large.size() && i < kLargeFileListed; ++i)
        _largeLines << QStringLiteral("%1 (%2)").arg(IsolatedText::wrap(large[i].name),
                                                     SendDeckTexts::formatBytes(large[i].size));
    if (large.size() > kLargeFileListed)
        _largeLines << QStringLiteral("+%1 more").arg(large.size() - kLargeFileListed);
    _rebuild();
}

void LocalScreenController::answerLargeFiles(bool sendAnyway) {
    // Emptied before anything else, so that the question already counts as closed when the next
    // rebuild publishes.
    const QList<PickedFile> files = std::exchange(_pendingFiles, {});
    _largeBody.clear();
    _largeLines.clear();
    // Checked again because a batch or an incoming request may have begun while the question was
    // open. In that case "yes" adds nothing, just like "no".
    if (sendAnyway && basketEditable())
        _addFilesNow(files);
    else
        _rebuild();
}

void LocalScreenController::_addFilesNow(const QList<PickedFile>& files) {
    if (!basketEditable() || !_holders.selection)
        return;
    _switchToSend();
    _holders.selection->addFiles(files); // the basket's change rebuilds
    _rebuild();
}

void LocalScreenController::addPickedFiles(const QStringList& paths) {
    // Tested before the loop because QFileInfo goes to the file system for each path.
    if (_refusedAsTooMany(paths.size()))
        return;
    QList<PickedFile> files;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        files << PickedFile{path, info.fileName(), info.size()};
    }
    addFiles(files);
}

void LocalScreenController::addFolder(const QString& path) {
    if (path.isEmpty() || !basketEditable() || !_holders.selection)
        return;
    _switchToSend();
    _holders.selection->addFolder(path);
    _rebuild();
}

void LocalScreenController::addComposedText(const QString& name, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !basketEditable() || !_holders.selection)
        return;
    _switchToSend();
    // The text goes first and the name second, the reverse of this method's own parameters. What
    // is added is the trimmed text.
    _holders.selection->addText(trimmed, name);
    _rebuild();
}

void LocalScreenController::pasteText(const QString& clipboardText) {
    if (!basketEditable() || !_holders.selection)
        return;
    // Trimmed and cut as a view: a paste of a gigabyte costs what is kept, not a copy of all of it.
    const QStringView pasted = QStringView(clipboardText).trimmed();
    const AppLocalizations& texts = _texts();
    if (pasted.isEmpty()) {
        _notify(texts.wtClipboardEmpty());
        return;
    }
    _switchToSend();
    QString text;
    // An empty optional means that the text is within the limit, and a full copy is made just in
    // that case. Either way one notice is given: that the text was shortened, or that it was
    // added.
    if (std::optional<QString> shortened = TextLimits::shortenedToLimit(pasted)) {
        text = std::move(*shortened);
        _notify(CatalogueTexts::textShortenedMessage(texts));
    } else {
        text = pasted.toString();
        _notify(texts.wtClipboardAdded(), QStringLiteral("success"));
    }
    _holders.selection->addText(text);
    _rebuild();
}

// More paths than one transfer can carry are refused whole, before any of them is looked at: a drop of a
// hundred thousand paths would otherwise stat each on this thread and fill the basket with what can never
// be sent.
bool LocalScreenController::_refusedAsTooMany(qsizetype adding) {
    // Counts paths, not what is inside them: a dropped folder adds 1, however many files it holds.
    // A total equal to the limit is still accepted.
    const qsizetype count = _basket.itemCount() + adding;
    if (count <= TransferLimits::kMaxFilesPerManifest)
        return false;
    _notify(_texts().wtTooManyFiles(count, TransferLimits::kMaxFilesPerManifest), QStringLiteral("error"));
    return true;
}

void LocalScreenController::pasteClipboard() {
    // The clipboard exists only under a QGuiApplication. With a plain QCoreApplication, or no
    // application at all, the cast gives null and the failure notice follows.
    const QClipboard* clipboard =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) {
        _notify(_texts().wtClipboardReadFailed(), QStringLiteral("error"));
        return;
    }
    pasteText(clipboard->text());
}

void LocalScreenController::drop(const QStringList& paths) {
    // The count comes last because it gives a notice; a locked page or an empty drop is ignored
    // silently.
    if (!basketEditable() || paths.isEmpty() || _refusedAsTooMany(paths.size()))
        return;
    QStringList folders;
    QList<PickedFile> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            folders << path;
        else if (info.isFile())
            files << PickedFile{path, info.fileName(), info.size()};
    }
    // Paths that are neither a folder nor a file are skipped, with a notice only if nothing usable
    // is left.
    if (folders.isEmpty() && files.isEmpty()) {
        _notify(_texts().wtDropFailed(), QStringLiteral("error"));
        return;
    }
    _sendOptions = _addOptions = false;
    for (const QString& folder : std::as_const(folders)) {
        if (_holders.selection)
            _holders.selection->addFolder(folder);
    }
    if (!folders.isEmpty())
        _switchToSend();
    _rebuild();
    // Last, because it may stop at the large-file question. The folders are in the basket by then
    // and stay there if the answer is no. It returns at once for an empty list, which is why the
    // rebuild above does not rely on it.
    addFiles(files);
}

void LocalScreenController::clearBasket() {
    if (!basketEditable() || !_holders.selection)
        return;
    _holders.selection->clear();
    // Clearing the items also drops the chosen devices, so the next transfer starts without
    // either.
    _selection.clear();
    _addOptions = false;
    _rebuild();
}

void LocalScreenController::send() {
    if (_preparing || _batch.isActive() || !_holders.batch)
        return;
    // Targets follow the order of the device list, not the order of selection, and a selected
    // address that is no longer listed is left out. If that leaves none, nothing starts.
    QList<LocalDevice> targets;
    for (const LocalDevice& device : std::as_const(_devices.devices)) {
        if (_selection.contains(device.ip))
            targets << device;
    }
    if (_basket.isEmpty() || targets.isEmpty())
        return;
    // Set before the build begins: a second send() then returns early, and the basket, device
    // choice and mode stay locked until _onPayload() clears the flag.
    _preparing = true;
    _addOptions = false;
    _rebuild();
    // Taken now, so that the batch is given the item count of the basket that the payload was
    // built from.
    const int itemCount = _basket.itemCount();
    const QPointer<LocalScreenController> page(this);
    // The continuation's context is the application, not the page: a page gone meanwhile must still
    // have the payload's temporary folder discarded.
    WinSendPayload::build(_basket, _tempRoot)
        .then(QCoreApplication::instance(), [page, targets, itemCount](const WinSendPayload& payload) {
            if (!page) {
                WinSendPayload::discard(payload.tempDir);
                return;
            }
            page->_onPayload(payload, targets, itemCount);
        });
}

void LocalScreenController::_onPayload(const WinSendPayload& payload, const QList<LocalDevice>& targets,
                                       int itemCount) {
    // Cleared first, so that each way out of this method, error and refusal included, unlocks the
    // page with its rebuild.
    _preparing = false;
    if (payload.error) {
        const AppLocalizations& texts = _texts();
        switch (*payload.error) {
        case WinPayloadError::nothingToSend:
            _notify(texts.wtNothingToSend(), QStringLiteral("error"));
            break;
        case WinPayloadError::foldersEmpty:
            _notify(texts.wtFoldersEmpty(), QStringLiteral("error"));
            break;
        case WinPayloadError::prepareTextFailed:
            _notify(texts.wtPrepareTextFailed(), QStringLiteral("error"));
            break;
        }
        // An error can still come with a temporary folder, so it is discarded here too; on this
        // path the batch never gets to see it.
        WinSendPayload::discard(payload.tempDir);
        _rebuild();
        return;
    }
    // A list of files too long for one request is refused before anything is sent; the payload's
    // folder then stays with us.
    if (const std::optional<WinSendRefusal> refusal =
            _holders.batch->start(targets, payload.files, itemCount, payload.tempDir, {}, payload.folders)) {
        WinSendPayload::discard(payload.tempDir);
        _notify(SendFailureText::refusal(_texts(), *refusal, payload.files.size()), QStringLiteral("error"));
        _rebuild();
        return;
    }
    // Reached once the batch has accepted the files. It was given tempDir with them, so the folder
    // must not be discarded here any more.
    Q_EMIT batchStarted();
    _rebuild();
}

void LocalScreenController::finishBatch() {
    if (!_batch.isFinished() || !_holders.batch)
        return;
    // Read before the batch is cleared, since clearing takes away the sends that it counts.
    const bool allSent = _batch.sentCount() == _batch.sends.size();
    _holders.batch->clear();
    // Fetched directly so that the steps below work with the cleared state; refresh() returns
    // early while _batch is still active.
    _batch = _holders.batch->state();
    // The basket is emptied only if every device got the items. With two of three sent it stays,
    // ready for another try, while the device selection is cleared in both cases.
    if (allSent && _holders.selection)
        _holders.selection->clear();
    _selection.clear();
    _rebuild();
    refresh();
}

// Changes nothing on the page itself, as does stopSending(): the new state comes back through
// batchChanged().
void LocalScreenController::retryFailed() {
    if (_holders.batch)
        _holders.batch->retryFailed();
}

void LocalScreenController::stopSending() {
    if (_holders.batch)
        _holders.batch->cancelAll();
}

void LocalScreenController::copyReceivedText() {
    const QString path = _incoming.savedPathText();
    const AppLocalizations& texts = _texts();
    if (path.isEmpty()) {
        _notify(texts.wtReceivedTextUnavailable());
        return;
    }
    QFile file(path);
    QClipboard* clipboard =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    // The clipboard is tested first, so the file is not opened when there is nowhere to put its
    // text.
    if (!clipboard || !file.open(QIODevice::ReadOnly)) {
        _notify(texts.wtTextCopyFailed());
        return;
    }
    // The whole file is read into memory and decoded as UTF-8; invalid bytes become replacement
    // characters instead of failing the copy.
    clipboard->setText(QString::fromUtf8(file.readAll()));
    _notify(texts.wtTextCopied());
}

void LocalScreenController::filePickerFailed() { _notify(_texts().wtFilePickerFailed(), QStringLiteral("error")); }

void LocalScreenController::folderPickerFailed() { _notify(_texts().wtFolderPickerFailed(), QStringLiteral("error")); }

} // namespace lumadrop
