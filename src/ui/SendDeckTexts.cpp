/*
 * Turns a send batch, the basket, the device list and the selection into the words, icon names and
 * colour roles that the send deck shows. Nothing is kept between calls: each answer is derived
 * from the arguments alone, so a caller has to ask again after a change. Texts for the whole deck
 * test whether the batch is finished before they describe it as live, while the orb texts look at
 * a single device's entry. The footer and the orbs take their time left from the same helper, so
 * both follow one rule for when an estimate exists.
 */
#include "ui/SendDeckTexts.h"

#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "send/SendFailureText.h"
#include "send/TransferTimeText.h"
#include "send/WinSendBasket.h"
#include "ui/IsolatedText.h"

#include <algorithm>
#include <cmath>

namespace lumadrop {

namespace {

// Takes a fraction and leaves the sign to the caller: 0.426 gives "43". It rounds to the nearest
// whole, so 0.996 already reads "100".
QString percent(double progress) { return QString::number(qint64(std::llround(progress * 100))); }

} // namespace

// Units step by 1024. Zero and negative counts both read "0 B".
QString SendDeckTexts::formatBytes(qint64 bytes) {
    if (bytes < 1)
        return QStringLiteral("0 B");
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    // QString::number ignores the locale, which keeps the decimal a point in every language; 1536
    // gives "1.5 KB".
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / 1024.0, 'f', 1));
    // Tested before the MB line, which has no condition and takes whatever is left. GB gets two
    // decimals: 1342177280 gives "1.25 GB".
    if (bytes >= 1073741824)
        return QStringLiteral("%1 GB").arg(QString::number(double(bytes) / 1073741824.0, 'f', 2));
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1048576.0, 'f', 1));
}

qint64 SendDeckTexts::remainingSeconds(const WinDeviceSend& send) {
    // The speed is a divisor of the estimate, so a stalled or barely started transfer counts as
    // unknown instead of giving a huge time.
    if (send.phase != WinDeviceSendPhase::Sending || send.speedMBps <= 0.01)
        return 0;
    // Held at 0 in case more bytes were sent than the total announced.
    const qint64 left = std::max<qint64>(send.totalBytes - send.bytesSent, 0);
    // No estimate becomes 0, which footer and orbStatus both read as "show no time".
    return TransferTimeText::secondsLeft(left, send.speedMBps).value_or(0);
}

int SendDeckTexts::count(const WinSendBatchState& batch, int selectionSize) {
    return batch.isActive() ? int(batch.sends.size()) : selectionSize;
}

QString SendDeckTexts::countPill(const AppLocalizations& texts, int count) {
    return texts.wtSelectedOf(count, kMaxDevices);
}

QString SendDeckTexts::statusLine(const AppLocalizations& texts, const WinSendBatchState& batch, bool deviceListEmpty,
                                  bool scanning, int selectionSize) {
    // The order decides: a batch, finished or running, speaks before the device list, so its
    // message stays even when the list empties meanwhile.
    if (batch.isFinished())
        return texts.wtResultsStay(batch.sentCount(), batch.sends.size());
    if (batch.isRunning())
        return texts.wtEachDeviceStatus();
    if (deviceListEmpty)
        return scanning ? texts.wtLookingOnNetwork() : texts.wtKeepOpenOtherDevices();
    // Must come before the general line at the end; 20 selected reads as the limit, 3 as "3 of
    // 20".
    if (selectionSize >= kMaxDevices)
        return texts.wtLimitReached();
    if (selectionSize == 0)
        return texts.wtChooseUpTo();
    return texts.wtSelectedChoose(selectionSize, kMaxDevices);
}

QString SendDeckTexts::itemsDetail(const AppLocalizations& texts, const WinSendBasket& basket,
                                   const std::optional<WinSendPayload::FolderContents>& folders) {
    QStringList parts;
    // A folder count handed in for a basket without folders is ignored, so its files and bytes are
    // not added below.
    const bool counted = folders && !basket.folders().isEmpty();
    if (!basket.folders().isEmpty())
        parts << texts.wtFolderCount(basket.folders().size());
    // Once the folders are counted, their files join the picked ones: "1 folder · 3202 files".
    const qint64 files = basket.files().size() + (counted ? folders->files : 0);
    // Uncounted folders follow the files ("2 files · 1 folder"); counted ones lead, because the
    // file number then includes what they hold.
    if (files > 0)
        parts.insert(counted ? parts.size() : 0, texts.wtFileCount(files));
    if (!basket.texts().isEmpty())
        parts << texts.wtTextCount(basket.texts().size());
    // Without a folder count this covers only the bytes the basket knows, and a sum of 0 leaves
    // the size out.
    const qint64 bytes = basket.knownBytes() + (counted ? folders->bytes : 0);
    if (bytes > 0)
        parts << formatBytes(bytes);
    return CatalogueTexts::joinRuns(texts, parts, u" · ");
}

SendDeckTexts::Line SendDeckTexts::batchLine(const AppLocalizations& texts, const WinSendBatchState& batch) {
    const qint64 total = batch.sends.size();
    const qint64 sent = batch.sentCount();
    const QString items = texts.wtItemCount(batch.itemCount);
    if (!batch.isFinished())
        return {texts.wtSendingTo(items, texts.wtDeviceCount(total)), QStringLiteral("sync"),
                QStringLiteral("accentLight")};
    // Once finished, the sent count picks the look: 5 of 5 is success, 0 of 5 failure, and 3 of 5
    // falls through to the warning.
    if (sent == total)
        return {texts.wtSentComplete(items, sent, total), QStringLiteral("checkCircle"), QStringLiteral("success")};
    if (sent == 0)
        return {texts.wtTransferFinished(sent, total), QStringLiteral("error"), QStringLiteral("failure")};
    return {texts.wtTransferFinished(sent, total), QStringLiteral("warning"), QStringLiteral("warning")};
}

SendDeckTexts::Footer SendDeckTexts::footer(const AppLocalizations& texts, const WinSendBatchState& batch) {
    Footer footer;
    const qint64 n = batch.sends.size();
    // Returns the default footer, and also keeps the average below from dividing by zero.
    if (n == 0)
        return footer;
    const qint64 sent = batch.sentCount();
    const bool someFailed = sent != n;
    bool allWaiting = true;
    double progressSum = 0;
    double speed = 0;
    qint64 longestWait = 0;
    // Starts at the full allowance, so the minimum in the loop can only lower it to the entry that
    // expires first.
    int shortestCountdown = WinDeviceSend::kAcceptanceSeconds;
    for (const WinDeviceSend& send : batch.sends) {
        // Finished entries stay in the average but not in speed or time: one at 1.0 and one at 0.5
        // give 75 %.
        progressSum += send.progress;
        if (send.phase != WinDeviceSendPhase::Preparing && send.phase != WinDeviceSendPhase::Waiting)
            allWaiting = false;
        if (send.isFinal())
            continue;
        speed += send.speedMBps;
        // The slowest device sets the time, not the sum: 10 s and 25 s show 25.
        longestWait = std::max(longestWait, remainingSeconds(send));
        shortestCountdown = std::min(shortestCountdown, send.acceptanceCountdown);
    }
    const double average = progressSum / double(n);

    if (batch.isFinished()) {
        footer.key = QStringLiteral("done");
        footer.fill = QStringLiteral("none");
        footer.showDone = true;
        footer.showRetry = someFailed;
        if (someFailed) {
            // Everything not counted as sent goes under failed here, whatever the reason.
            footer.main = texts.wtSentFailed(sent, n - sent);
            footer.second = texts.wtTransfersFailed(n - sent);
            footer.colour = QStringLiteral("failure");
            footer.icon = QStringLiteral("error");
        } else {
            footer.main = texts.wtSentToDevices(sent);
            footer.second = texts.transferCompleteTitle();
            footer.colour = QStringLiteral("success");
            footer.icon = QStringLiteral("check");
        }
        return footer;
    }

    footer.key = QStringLiteral("live");
    footer.colour = QStringLiteral("accent");
    footer.showStop = true;
    // One entry that is past waiting, even a failed one, is enough to switch the footer to
    // progress.
    if (allWaiting) {
        const QString who = n == 1 ? IsolatedText::wrap(batch.sends.first().device.name) : texts.wtDeviceCount(n);
        footer.main = texts.wtWaitingFor(who);
        footer.second = texts.wtApprovalExpires(std::max(shortestCountdown, 0));
        footer.icon = QStringLiteral("clock");
        footer.fill = QStringLiteral("countdown");
        // The cast comes first because whole-number division would give 0 until the bar is full. A
        // quarter of the time left fills 0.25.
        footer.fillValue = std::clamp(double(shortestCountdown) / WinDeviceSend::kAcceptanceSeconds, 0.0, 1.0);
        return footer;
    }
    footer.main = texts.wtSendingPercent(std::llround(average * 100));
    QStringList parts;
    if (speed > 0.01)
        parts << TransferTimeText::speed(speed);
    if (longestWait > 0)
        parts << texts.wtSecondsLeft(longestWait);
    if (n == 1 && batch.sends.first().totalFiles > 1) {
        const WinDeviceSend& only = batch.sends.first();
        // fileIndex counts from 0. The cap keeps an index that has passed the last file at "3 of
        // 3" instead of 4.
        parts << texts.wtFilesProgress(std::min(only.fileIndex + 1, only.totalFiles), only.totalFiles);
    }
    footer.second = CatalogueTexts::joinRuns(texts, parts, u" · ");
    footer.icon = QStringLiteral("arrowUp");
    footer.fill = QStringLiteral("progress");
    footer.fillValue = std::clamp(average, 0.0, 1.0);
    return footer;
}

QString SendDeckTexts::orbStatus(const AppLocalizations& texts, const std::optional<WinDeviceSend>& entry,
                                 bool selected) {
    if (!entry)
        return selected ? texts.wtSelected() : texts.wtReady();
    switch (entry->phase) {
    case WinDeviceSendPhase::Preparing:
        return texts.wtPreparing();
    case WinDeviceSendPhase::Waiting:
        return texts.wtWaitingSeconds(entry->acceptanceCountdown);
    case WinDeviceSendPhase::Sending: {
        const qint64 left = remainingSeconds(*entry);
        const QString p = percent(entry->progress);
        // Both branches are made QString explicitly so that the conditional has one type.
        return left > 0 ? QString(p + QStringLiteral("% · ") + texts.wtSeconds(left)) : QString(p + QLatin1Char('%'));
    }
    case WinDeviceSendPhase::Sent:
        return texts.sent();
    case WinDeviceSendPhase::Failed:
        return shortFailure(texts, entry->failure);
    case WinDeviceSendPhase::Cancelled:
        return texts.cancelledLabel();
    }
    // Reached only by a value outside the enum. Leaving out a default lets the compiler point at a
    // phase that has no text yet.
    return {};
}

QString SendDeckTexts::orbColour(const std::optional<WinDeviceSend>& entry) {
    if (!entry)
        return QStringLiteral("quiet");
    switch (entry->phase) {
    case WinDeviceSendPhase::Sent:
        return QStringLiteral("success");
    case WinDeviceSendPhase::Failed:
    case WinDeviceSendPhase::Cancelled:
        return QStringLiteral("failure");
    // Preparing, waiting and sending share the accent.
    default:
        return QStringLiteral("accent");
    }
}

QString SendDeckTexts::shortFailure(const AppLocalizations& texts, std::optional<WinSendFailure> failure) {
    // An empty optional equals neither value, so an entry without a failure reason gets the
    // general label.
    if (failure == WinSendFailure::Declined)
        return texts.wtDeclined();
    if (failure == WinSendFailure::NoResponse)
        return texts.wtNoResponse();
    return texts.failedLabel();
}

QString SendDeckTexts::longFailure(const AppLocalizations& texts, const WinDeviceSend& entry) {
    return SendFailureText::text(texts, entry.failureOrOther(), IsolatedText::wrap(entry.device.name));
}

QString SendDeckTexts::sendButtonLabel(const AppLocalizations& texts, bool preparing, const QList<LocalDevice>& devices,
                                       const QStringList& selection) {
    if (preparing)
        return texts.wtPreparing();
    if (selection.size() > 1)
        return texts.wtSendToDevices(selection.size());
    // With nothing selected the button names the first listed device. Otherwise the list's order
    // decides, and devices are matched by ip, not by name.
    QString name = devices.isEmpty() ? QString() : devices.first().name;
    for (const LocalDevice& device : devices) {
        if (selection.contains(device.ip)) {
            name = device.name;
            break;
        }
    }
    return texts.wtSendTo(IsolatedText::wrap(name));
}

} // namespace lumadrop
