/*
 * Checks the texts, colours, figures and small geometry that the send, receive, composer and QR
 * pages show, comparing each with a literal expectation. Small builder functions make send
 * batches, incoming requests and receive states by hand, so no page, network or real transfer is
 * involved. Most tests are a pair: a data slot fills a table of rows, and the slot of the same
 * name runs once per row and asks the text or controller class for its answer. The tests share no
 * mutable state, but within the receive and composer tests the calls build on each other and their
 * order matters. The QR test also hands its image to an external decoder.
 */
#include "identity/DeviceNameUtils.h"
#include "identity/PeerLink.h"
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "protocol/TransferFileInfo.h"
#include "receive/WinReceiveState.h"
#include "send/WinSendBasket.h"
#include "send/WinSendBatchState.h"
#include "ui/CountdownFill.h"
#include "ui/IsolatedText.h"
#include "ui/QrCodeImage.h"
#include "ui/QrDialogController.h"
#include "ui/ReceiveDeskController.h"
#include "ui/SendDeckTexts.h"
#include "ui/StageSwitchMotion.h"
#include "ui/TextComposerController.h"

#include "TempDir.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextLayout>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

// Data columns are stored as QVariant, which needs the type registered before addColumn and QFETCH
// use it. The macro has to stand at global scope, outside any namespace, so the types are written
// with their full names.
Q_DECLARE_METATYPE(std::optional<lumadrop::WinDeviceSend>)
Q_DECLARE_METATYPE(lumadrop::WinSendBatchState)

namespace {

// The expected strings below are literal English, so every call that needs a catalogue gets this
// one, except in the right-to-left test, which loads a second.
const AppLocalizations& en() { return AppLocalizations::english(); }

// Builds the expected form of a name through the same wrap the pages use. That isn't circular:
// isolatedText checks wrap itself against literal code points.
QString iso(const QString& s) { return IsolatedText::wrap(s); }

LocalDevice device(const QString& name, const QString& ip) {
    LocalDevice d;
    d.name = name;
    d.ip = ip;
    return d;
}

// Starts from a fresh send and applies the changes in one copy. The phase argument is written into
// the changes last, so a phase set in them would be overridden. The address comes from the name:
// "A" gets "A.ip", so entries with different names also differ in address.
WinDeviceSend entry(const QString& name, WinDeviceSendPhase phase, WinDeviceSend::Changes changes = {}) {
    WinDeviceSend send = WinDeviceSend::fresh(device(name, name + QStringLiteral(".ip")));
    changes.phase = phase;
    return send.copyWith(changes);
}

// The item count matters to the tests that print it, such as batchLine; the others take the
// default of 2.
WinSendBatchState batch(QList<WinDeviceSend> sends, int items = 2) { return {std::move(sends), items}; }

// Writes the reason straight into the field after the phase is set, so a failed send without any
// reason can be built too. Rows pass {} or std::nullopt for that case.
WinDeviceSend failed(const QString& name, std::optional<WinSendFailure> failure) {
    WinDeviceSend send = entry(name, WinDeviceSendPhase::Failed);
    send.failure = failure;
    return send;
}

// Takes a callable that edits the fields in place and then moves them into the state. A test names
// just the fields it cares about; the rest keep the defaults of Fields.
template <typename Fill>
WinReceiveState incoming(Fill fill) {
    WinReceiveState::Fields fields;
    fill(fields);
    return WinReceiveState(std::move(fields));
}

// The transfer id is derived from the sender: "Den" gives "t-Den". Two requests with the same
// sender therefore share an id, and a test that needs a different transfer must use a different
// name.
IncomingRequestInfo request(const QString& sender, QList<TransferFileInfo> files, const QString& fingerprint = {}) {
    IncomingRequestInfo info;
    info.transferId = QStringLiteral("t-") + sender;
    info.senderName = sender;
    info.files = std::move(files);
    info.senderFingerprint = fingerprint;
    return info;
}

TransferFileInfo fileInfo(const QString& name, qint64 size, const QString& type = {}) {
    TransferFileInfo info;
    info.name = name;
    info.size = size;
    // Without a type the field keeps its default instead of being set to an empty string. The
    // received file "a.bin" relies on this to count as something other than text.
    if (!type.isEmpty())
        info.type = type;
    return info;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and skips those ending in _data,
// which it calls itself to get the rows for the slot of the matching name. Renaming one half of a
// pair breaks the link between them.
class TestPageTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The wrapped form starts with U+2068 (first strong isolate) and ends with U+2069 (pop
    // directional isolate). Direction controls inside the name must be dropped, or they could
    // reorder the text around it.
    void isolatedText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Kitchen"
                               << "\u2068Kitchen\u2069";
        // An empty name still gets the pair of isolates, so callers need no special case.
        QTest::newRow("empty") << ""
                               << "\u2068\u2069";
        QTest::newRow("right-to-left override") << "ab\u202Ecd"
                                                << "\u2068abcd\u2069";
        // A stray pop would end the run early and let what follows leak out of it.
        QTest::newRow("pop then override") << "x\u2069\u202Ey"
                                           << "\u2068xy\u2069";
        // Together with the two rows above, this covers all nine embedding, override and isolate
        // controls: U+202A to U+202E and U+2066 to U+2069.
        QTest::newRow("embeddings and isolates") << "\u202A\u202B\u202C\u202D\u2066\u2067\u2068z"
                                                 << "\u2068z\u2069";
        // U+200F is a mark, not a control that opens or closes a run, so it can't leak past the
        // name and is kept.
        QTest::newRow("Arabic and marks stay") << "\u0645\u200Fa"
                                               << "\u2068\u0645\u200Fa\u2069";
    }
    void isolatedText() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(IsolatedText::wrap(name), shown);
    }

    // Units change at powers of 1024. KB and MB carry one decimal, GB carries two, and negative
    // counts are shown as zero.
    void byteFormat_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("bytes") << qint64(512) << "512 B";
        QTest::newRow("just below a KB") << qint64(1023) << "1023 B";
        QTest::newRow("KB") << qint64(1536) << "1.5 KB";
        // The unit is picked from the exact byte count before rounding. 1048575 / 1024 is
        // 1023.999, which rounds to "1024.0 KB" and does not move up to "1.0 MB". The row just
        // below a GB shows the same one unit higher.
        QTest::newRow("just below a MB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("MB") << qint64(104857600) << "100.0 MB";
        QTest::newRow("just below a GB") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("GB") << qint64(1073741824) << "1.00 GB";
        // 5368709120 is 5 GB, times 1000 gives 5000 GB. The LL suffix keeps the product in 64
        // bits. GB is the largest unit shown, and the digits get no thousands separator.
        QTest::newRow("large, no grouping") << qint64(5368709120LL * 1000) << "5000.00 GB";
    }
    void byteFormat() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SendDeckTexts::formatBytes(bytes), text);
    }

    // The rows fix an order of precedence: an existing batch first, then an empty device list,
    // then the selection. Several rows set later conditions as well, to prove that the earlier one
    // wins.
    void statusLine_data() {
        QTest::addColumn<WinSendBatchState>("state");
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        const WinSendBatchState none;
        const WinSendBatchState finished = batch({entry("A", WinDeviceSendPhase::Sent), failed("B", {})});
        // Passed below with an empty list and a scan under way, which would give the "Looking for
        // devices" text if the batch did not come first.
        const WinSendBatchState running = batch({entry("A", WinDeviceSendPhase::Sending)});
        QTest::newRow("finished") << finished << true << true << 0
                                  << "1 of 2 sent — results stay here until you’re done.";
        QTest::newRow("running") << running << true << true << 0 << "Each device shows its own live transfer status.";
        // Three devices count as selected here, yet the empty list decides the text. Scanning then
        // chooses between this row and the next.
        QTest::newRow("looking") << none << true << true << 3 << "Looking for devices on your local network.";
        QTest::newRow("none found") << none << true << false << 3 << "Keep Lumadrop open on the other devices.";
        // At exactly 20 the limit text replaces the "20 selected" wording.
        QTest::newRow("at limit") << none << false << false << 20 << "20-device limit reached.";
        // Scanning is on, but with devices in the list it has no effect on the text.
        QTest::newRow("none chosen") << none << false << true << 0 << "Choose up to 20 devices.";
        QTest::newRow("some chosen") << none << false << false << 3 << "3 selected — choose up to 20 devices.";
    }
    void statusLine() {
        QFETCH(WinSendBatchState, state);
        QFETCH(bool, listEmpty);
        QFETCH(bool, scanning);
        QFETCH(int, selected);
        QFETCH(QString, text);
        QCOMPARE(SendDeckTexts::statusLine(en(), state, listEmpty, scanning, selected), text);
    }

    // Without a send the orb describes the selection; with one, the phase of the send gives both
    // the text and the colour.
    void orbStatus_data() {
        QTest::addColumn<std::optional<WinDeviceSend>>("send");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        using P = WinDeviceSendPhase;
        const qint64 mib = 1024 * 1024;
        QTest::newRow("selected") << std::optional<WinDeviceSend>() << true << "Selected"
                                  << "quiet";
        QTest::newRow("ready") << std::optional<WinDeviceSend>() << false << "Ready"
                               << "quiet";
        QTest::newRow("preparing") << std::optional(entry("A", P::Preparing)) << false << "Preparing…"
                                   << "accent";
        // The countdown stays in plain seconds even above a minute, unlike the receive duration,
        // which turns 61 seconds into "1m 1s".
        QTest::newRow("waiting") << std::optional(entry("A", P::Waiting, {.acceptanceCountdown = 95})) << false
                                 << "Waiting 95s"
                                 << "accent";
        // 10 MiB at 0.01 MB/s would be about 1000 seconds. At so low a speed the estimate is left
        // out and the percentage stands alone.
        QTest::newRow("sending, slow")
            << std::optional(entry("A", P::Sending,
                                   {.progress = 0.37, .speedMBps = 0.01, .bytesSent = 0, .totalBytes = 10 * mib}))
            << false << "37%"
            << "accent";
        // 6.5 MiB left at 1 MiB/s: rounded up to 7 seconds.
        QTest::newRow("sending")
            << std::optional(
                   entry("A", P::Sending,
                         {.progress = 0.42, .speedMBps = 1.0, .bytesSent = 0, .totalBytes = 6 * mib + mib / 2}))
            << false << "42% · 7s"
            << "accent";
        QTest::newRow("sent") << std::optional(entry("A", P::Sent)) << false << "Sent"
                              << "success";
        QTest::newRow("declined") << std::optional(failed("A", WinSendFailure::Declined)) << false << "Declined"
                                  << "failure";
        QTest::newRow("no response") << std::optional(failed("A", WinSendFailure::NoResponse)) << false << "No response"
                                     << "failure";
        // A timeout has no short text of its own and shares "Failed" with a send whose reason is
        // missing.
        QTest::newRow("timed out") << std::optional(failed("A", WinSendFailure::TimedOut)) << false << "Failed"
                                   << "failure";
        QTest::newRow("failure missing") << std::optional(failed("A", std::nullopt)) << false << "Failed"
                                         << "failure";
        // Cancelled is a phase of its own, not a failure reason, but it takes the failure colour.
        QTest::newRow("cancelled") << std::optional(entry("A", P::Cancelled)) << false << "Cancelled"
                                   << "failure";
    }
    void orbStatus() {
        QFETCH(std::optional<WinDeviceSend>, send);
        QFETCH(bool, selected);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // The selection goes into the text and not into the colour, which is why "Selected" and
        // "Ready" are both "quiet".
        QCOMPARE(SendDeckTexts::orbStatus(en(), send, selected), text);
        QCOMPARE(SendDeckTexts::orbColour(send), colour);
    }

    void longFailure() {
        QCOMPARE(SendDeckTexts::longFailure(en(), failed("A", WinSendFailure::Other)),
                 QStringLiteral("Couldn’t connect. Is Lumadrop open on the other device?"));
        // A missing reason falls back to the same sentence as WinSendFailure::Other, so the user
        // gets a usable hint either way.
        QCOMPARE(SendDeckTexts::longFailure(en(), failed("A", std::nullopt)),
                 QStringLiteral("Couldn’t connect. Is Lumadrop open on the other device?"));
        // The name carries a right-to-left override at its end. It has to be gone from the
        // sentence, or the words after the name would be drawn reversed.
        QCOMPARE(SendDeckTexts::longFailure(en(), failed("Den\u202E", WinSendFailure::StorageFull)),
                 iso("Den") + QStringLiteral(" doesn’t have enough free storage."));
    }

    // Each row is a whole footer: two lines of text, colour, icon, kind and amount of fill, and
    // the buttons as one string. Overall progress is the plain average over the devices: in the
    // last row 0.2 and a finished 1.0 give (0.2 + 1.0) / 2 = 0.6, although the finished entry has
    // no byte total.
    void batchFooter_data() {
        QTest::addColumn<WinSendBatchState>("state");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<double>("fillValue");
        QTest::addColumn<QString>("actions");
        using P = WinDeviceSendPhase;
        const qint64 mib = 1024 * 1024;
        // A and C count as sent and B as failed, giving 2 and 1. Retry appears because something
        // failed, beside done because the batch is over; a finished batch has no fill.
        QTest::newRow("finished, one of three failed")
            << batch({entry("A", P::Sent), failed("B", WinSendFailure::Other), entry("C", P::Sent)})
            << "2 sent · 1 failed"
            << "1 transfer couldn’t finish"
            << "failure"
            << "error"
            << "none" << 0.0 << "retry done";
        QTest::newRow("finished, all sent") << batch({entry("A", P::Sent)}) << "Sent to 1 device"
                                            << "Transfer Complete"
                                            << "success"
                                            << "check"
                                            << "none" << 0.0 << "done";
        // 30 seconds fill a quarter and 60 seconds, in the next row, a half, so a full bar stands
        // for 120 seconds. With a single device its isolated name replaces the count.
        QTest::newRow("one device waiting") << batch({entry("Den", P::Waiting, {.acceptanceCountdown = 30})})
                                            << "Waiting for " + iso("Den") << "Approval expires in 30s"
                                            << "accent"
                                            << "clock"
                                            << "countdown" << 0.25 << "stop";
        // Of 90 and 60 the smaller is shown, since that approval runs out first: 60 / 120 = 0.5. B
        // is still preparing and has no countdown, but it is counted among the 3 devices.
        QTest::newRow("several waiting, shortest countdown wins")
            << batch({entry("A", P::Waiting, {.acceptanceCountdown = 90}), entry("B", P::Preparing),
                      entry("C", P::Waiting, {.acceptanceCountdown = 60})})
            << "Waiting for 3 devices"
            << "Approval expires in 60s"
            << "accent"
            << "clock"
            << "countdown" << 0.5 << "stop";
        // The file index starts at 0, so 2 is shown as the third file. The time comes from the
        // bytes and not from the progress: 8 MiB left at 2 MB/s is 4 seconds, although progress
        // already says one half.
        QTest::newRow("third of five files") << batch({entry("A", P::Sending,
                                                             {.progress = 0.5,
                                                              .speedMBps = 2.0,
                                                              .bytesSent = 0,
                                                              .totalBytes = 8 * mib,
                                                              .fileIndex = 2,
                                                              .totalFiles = 5})})
                                             << "Sending · 50%"
                                             << "2.0 MB/s · 4s left · 3/5 files"
                                             << "accent"
                                             << "arrowUp"
                                             << "progress" << 0.5 << "stop";
        // Index 5 plus one would read "6/5 files"; the shown number is capped at the total. No
        // speed is set, so speed and time are left out.
        QTest::newRow("file index past the end")
            << batch({entry("A", P::Sending, {.progress = 0.99, .fileIndex = 5, .totalFiles = 5})}) << "Sending · 99%"
            << "5/5 files"
            << "accent"
            << "arrowUp"
            << "progress" << 0.99 << "stop";
        // A slow entry adds no speed and no time; a finished one adds neither either.
        QTest::newRow("slow and finished entries")
            << batch({entry("A", P::Sending, {.progress = 0.2, .speedMBps = 0.005, .totalBytes = 8 * mib}),
                      entry("B", P::Sent, {.progress = 1.0, .speedMBps = 9.0})})
            << "Sending · 60%"
            << ""
            << "accent"
            << "arrowUp"
            << "progress" << 0.6 << "stop";
    }
    void batchFooter() {
        // QTEST compares a value with the column of the given name in the current row, so those
        // columns need no QFETCH.
        QFETCH(WinSendBatchState, state);
        const SendDeckTexts::Footer footer = SendDeckTexts::footer(en(), state);
        QTEST(footer.main, "main");
        QTEST(footer.second, "second");
        QTEST(footer.colour, "colour");
        QTEST(footer.icon, "icon");
        QTEST(footer.fill, "fill");
        // An average such as 0.6 is not exact in binary, so the comparison allows a small absolute
        // difference. That also suits the rows with 0.0, where a relative tolerance would mean
        // nothing.
        QFETCH(double, fillValue);
        QVERIFY2(qAbs(footer.fillValue - fillValue) < 1e-9, qPrintable(QString::number(footer.fillValue)));
        // Joins the visible buttons in a fixed order, so one comparison catches a missing button
        // as well as an extra one. The expected strings must follow the same order: retry, done,
        // stop.
        QStringList actions;
        if (footer.showRetry)
            actions << QStringLiteral("retry");
        if (footer.showDone)
            actions << QStringLiteral("done");
        if (footer.showStop)
            actions << QStringLiteral("stop");
        QTEST(actions.join(QLatin1Char(' ')), "actions");
        // The key depends on nothing but whether the batch is finished. New percentages or
        // countdowns within a running batch leave it at "live".
        QCOMPARE(footer.key, state.isFinished() ? QStringLiteral("done") : QStringLiteral("live"));
    }

    // A finished batch is coloured by how many arrived: all is success, none is failure, anything
    // between is a warning.
    void batchLine_data() {
        QTest::addColumn<WinSendBatchState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        using P = WinDeviceSendPhase;
        // B has already been sent but still counts among the 2 devices; the running line names the
        // whole batch, not what is left of it.
        QTest::newRow("running") << batch({entry("A", P::Sending), entry("B", P::Sent)}, 3)
                                 << "Sending 3 items to 2 devices"
                                 << "accentLight";
        QTest::newRow("all sent") << batch({entry("A", P::Sent)}, 1) << "1 item sent · 1/1 complete"
                                  << "success";
        // A cancelled send counts like a failed one here: neither adds to the sent number, yet
        // both are in the total of 2.
        QTest::newRow("nothing sent") << batch({failed("A", {}), entry("B", P::Cancelled)})
                                      << "Transfer finished · 0/2 sent"
                                      << "failure";
        QTest::newRow("partly sent") << batch({failed("A", {}), entry("B", P::Sent)}) << "Transfer finished · 1/2 sent"
                                     << "warning";
    }
    void batchLine() {
        QFETCH(WinSendBatchState, state);
        const SendDeckTexts::Line line = SendDeckTexts::batchLine(en(), state);
        QTEST(line.text, "text");
        QTEST(line.colour, "colour");
    }

    // Covers the send button, the selection pill and the summary of the basket. Devices are
    // selected by address, and the label looks the name up from it.
    void deckHeaderAndButton() {
        const QList<LocalDevice> devices{device("Den", "10.0.0.2"), device("Hall", "10.0.0.3")};
        QCOMPARE(SendDeckTexts::sendButtonLabel(en(), false, devices, {"10.0.0.3"}), "Send to " + iso("Hall"));
        // While preparing, the label ignores the selection; otherwise this would read like the
        // line above.
        QCOMPARE(SendDeckTexts::sendButtonLabel(en(), true, devices, {"10.0.0.3"}), QStringLiteral("Preparing…"));
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QStringLiteral("10.0.1.%1").arg(i);
        QCOMPARE(SendDeckTexts::sendButtonLabel(en(), false, devices, twenty), QStringLiteral("Send to 20 devices"));
        QCOMPARE(SendDeckTexts::countPill(en(), 20), QStringLiteral("Selected 20/20"));
        // While a batch exists the pill counts its entries, not the selection.
        QCOMPARE(SendDeckTexts::count(batch({entry("A", WinDeviceSendPhase::Sent)}), 5), 1);

        // Every add returns a basket, so the calls can be chained on a temporary. The file's size
        // is given by hand: 1536 bytes are the 1.5 KB expected below.
        WinSendBasket basket = WinSendBasket()
                                   .addFiles({{QStringLiteral("/a"), QStringLiteral("a"), 1536}})
                                   .addFolder(QStringLiteral("/f"))
                                   .addText(QStringLiteral("hi"), std::nullopt, QDateTime::currentDateTime());
        // The folder has not been counted yet, so it stands after the file and adds no size. With
        // its contents known, the last check gets 3200 + 1 = 3201 files, puts the folder first and
        // shows a total that rounds to 1.0 MB.
        QCOMPARE(SendDeckTexts::itemsDetail(en(), basket), QStringLiteral("1 file · 1 folder · 1 text · 1.5 KB"));
        // With an uncounted folder alone there is no size to give, and the line leaves it out
        // instead of showing "0 B".
        QCOMPARE(SendDeckTexts::itemsDetail(en(), WinSendBasket().addFolder(QStringLiteral("/f"))),
                 QStringLiteral("1 folder"));
        // Once the folders are counted, their files join the picked one.
        QCOMPARE(SendDeckTexts::itemsDetail(en(), basket, WinSendPayload::FolderContents{3200, 1024 * 1024}),
                 QStringLiteral("1 folder · 3201 files · 1 text · 1.0 MB"));
    }

    // A received tree is named by its folder (isolated, so a right-to-left name keeps its place) and counted
    // by the files the sender announced in all.
    void receivedTreeIsItsFolderAndItsFiles() {
        // The request lists a single file but announces 3200. The label must use the announced
        // number, so the listed files can be a small part of the tree.
        const WinReceiveState state = incoming([](WinReceiveState::Fields& fields) {
            IncomingRequestInfo info = request(QStringLiteral("Den"), {fileInfo("a.jpg", 5)});
            info.roots = QStringList{QStringLiteral("Photos")};
            info.announcedFiles = 3200;
            fields.request = info;
            fields.isFolder = true;
        });
        QCOMPARE(ReceiveDeskController::itemLabel(en(), state),
                 QStringLiteral("\u2068Photos\u2069  \u00B7  3200 files"));
        // Works on a copy of the request with a second root. With more than one folder the summary
        // gives their number instead of a name, and the caller chooses the separator.
        IncomingRequestInfo two = *state.request();
        two.roots << QStringLiteral("Music");
        QCOMPARE(CatalogueTexts::treeSummary(en(), two.roots, two.fileCount(), u" · "),
                 QStringLiteral("2 folders · 3200 files"));
    }

    void receiveDurationAndNote() {
        QCOMPARE(ReceiveDeskController::durationText(en(), 400ms), QStringLiteral("under a second"));
        // Seconds are cut off, not rounded: 59.9 seconds stay "59s" and never become "60s".
        QCOMPARE(ReceiveDeskController::durationText(en(), 59900ms), QStringLiteral("59s"));
        QCOMPARE(ReceiveDeskController::durationText(en(), 61000ms), QStringLiteral("1m 1s"));
        QCOMPARE(ReceiveDeskController::noteText(en(), WinReceiveNote::Declined),
                 QStringLiteral("You declined the transfer."));
        QCOMPARE(ReceiveDeskController::noteText(en(), WinReceiveNote::Cancelled),
                 QStringLiteral("Transfer Cancelled"));
        // A transfer that ended without a note still gets a sentence.
        QCOMPARE(ReceiveDeskController::noteText(en(), std::nullopt), QStringLiteral("The transfer didn’t finish."));
    }

    // A right-to-left language's line of parts reads from the right in the order of its parts, each part
    // whole (its numbers and Latin units stay with it); a left-to-right language's line is unchanged.
    void rightToLeftLineReadsInOrder() {
        // The lines below find each part again by searching for it, so joinRuns may add characters
        // around a part but must leave the part itself unchanged.
        const AppLocalizations& ar = AppLocalizations::catalogueFor(u"ar");
        const QStringList parts{ar.wtItemCount(2), QStringLiteral("4.80 MB"), ar.wtSecondsLeft(4)};
        const QString line = CatalogueTexts::joinRuns(ar, parts);
        QCOMPARE(CatalogueTexts::joinRuns(en(), {"2 items", "4.80 MB"}), QStringLiteral("2 items  ·  4.80 MB"));

        // Laid out as a paragraph that finds its own direction, and as one held left-to-right like the
        // window's texts.
        for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::LeftToRight}) {
            // The checks compare the positions of the parts with each other and never with fixed
            // widths, so they don't depend on the exact metrics of the font.
            QTextLayout layout(line, QFont(QStringLiteral("Inter")));
            QTextOption option;
            option.setTextDirection(direction);
            layout.setTextOption(option);
            // QTextLayout takes its lines between beginLayout and endLayout, and the text option
            // must be set before that. Positions are read once the layout has ended.
            layout.beginLayout();
            QTextLine row = layout.createLine();
            // Wide enough for the whole line. Text that did not fit would be missing from this
            // row, and its positions would mean nothing.
            row.setLineWidth(2000);
            layout.endLayout();
            QCOMPARE(layout.lineCount(), 1);
            // Where each part's characters are drawn: each part a block of its own, the first on the right.
            QList<std::pair<double, double>> spans;
            qsizetype at = 0;
            for (const QString& part : parts) {
                // Each search starts behind the previous part. From the beginning, a part whose
                // text also occurs earlier could be found in the wrong place.
                at = line.indexOf(part, at);
                QVERIFY(at >= 0);
                // The limits start beyond any real position, so the first character pulls both of
                // them in.
                double low = 1e9;
                double high = -1e9;
                for (qsizetype i = at; i < at + part.size(); ++i) {
                    // The leading edge of a character is on its left in left-to-right text and on
                    // its right in right-to-left text. A part can mix both, so both edges are
                    // needed for its full extent.
                    for (const QTextLine::Edge edge : {QTextLine::Leading, QTextLine::Trailing}) {
                        const double x = row.cursorToX(int(i), edge);
                        low = std::min(low, x);
                        high = std::max(high, x);
                    }
                }
                spans << std::pair(low, high);
                at += part.size();
            }
            // Every part must end where the one before it begins, or further left. This checks the
            // order and also that no part is torn apart, since a split part would have a span that
            // overlaps its neighbour. Half a pixel is allowed for rounding.
            for (qsizetype i = 1; i < spans.size(); ++i)
                QVERIFY2(spans.at(i).second <= spans.at(i - 1).first + 0.5,
                         qPrintable(QStringLiteral("direction %1: part %2 is not left of part %3")
                                        .arg(int(direction))
                                        .arg(i)
                                        .arg(i - 1)));
        }
    }

    // The figures come in a fixed order: percentage, speed, time left, files. Each part is left
    // out when its value is missing, down to the bare "0%" of the first row.
    void receiveFigures_data() {
        QTest::addColumn<WinReceiveState>("state");
        QTest::addColumn<QString>("figures");
        const qint64 mib = 1024 * 1024;
        QTest::newRow("start") << incoming([&](WinReceiveState::Fields& f) { f.phase = WinReceivePhase::Receiving; })
                               << "0%";
        // The index starts at 0, so the first of three files is shown as 1/3.
        QTest::newRow("several files, no speed") << incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::Receiving;
            f.progress = 0.1;
            f.fileIndex = 0;
            f.fileCount = 3;
        }) << "10%  ·  1/3 files";
        // 10 - 4 = 6 MiB are left, and at 4 MB/s that is 1.5 seconds, rounded up to 2. Index 9
        // lies past the end and is capped at the file count, 2/2.
        QTest::newRow("speed and time") << incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::Receiving;
            f.progress = 0.5;
            f.bytesReceived = 4 * mib;
            f.totalBytes = 10 * mib;
            f.speedMBps = 4.0;
            f.fileIndex = 9;
            f.fileCount = 2;
        }) << "50%  ·  4.0 MB/s  ·  2s left  ·  2/2 files";
    }
    void receiveFigures() {
        QFETCH(WinReceiveState, state);
        QTEST(ReceiveDeskController::figuresLine(en(), state), "figures");
    }

    // One controller is fed a sequence of states, as it would be while transfers come and go. The
    // remember choice lives on from one show to the next, so the blocks can't be reordered freely.
    void receiveDeskViews() {
        // The states are handed in through show(), so the first argument can stay null here.
        // Nothing is shown before the first call.
        ReceiveDeskController desk(nullptr, &en());
        QCOMPARE(desk.view(), ReceiveDeskController::NoView);

        // No sender name, no fingerprint: "Nearby device", no toggle, accept never remembers.
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::PendingRequest;
            // The sender name is a single space. A name of blanks must be treated like a missing
            // one.
            f.request = request(QStringLiteral(" "), {fileInfo("a.jpg", 2048)});
            f.secondsLeft = 30;
        }));
        QCOMPARE(desk.view(), ReceiveDeskController::PendingView);
        QCOMPARE(desk.title(), iso("Nearby device") + QStringLiteral(" wants to send"));
        QCOMPARE(desk.initials(), DeviceNameUtils::initials(QStringLiteral("Nearby device")).toUpper());
        // 30 of 120 seconds. A quarter is exact in binary, so no tolerance is needed.
        QCOMPARE(desk.ringValue(), 0.25);
        // Two decimals for KB, where SendDeckTexts::formatBytes would give "2.0 KB". The receive
        // side words its sizes differently, so the two can't be exchanged.
        QCOMPARE(desk.totalSize(), QStringLiteral("2.00 KB total"));
        QVERIFY(!desk.showRemember());
        // Sets the option directly although its toggle is hidden. Without a fingerprint there is
        // nothing to remember the sender by, so the choice must still come out false.
        desk.setRemember(true);
        QVERIFY(!desk.rememberChoice());

        // With a fingerprint: on, off, accept → not remembered; on → remembered; a new request starts off.
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::PendingRequest;
            f.request = request(QStringLiteral("Den"), {fileInfo("a.jpg", 1)}, QStringLiteral("AB"));
        }));
        QVERIFY(desk.showRemember());
        QVERIFY(!desk.rememberChoice());
        // Two toggles cancel out: what counts is the state at the moment of accepting, not that
        // the option was touched.
        desk.toggleRemember();
        desk.toggleRemember();
        QVERIFY(!desk.rememberChoice());
        desk.toggleRemember();
        QVERIFY(desk.rememberChoice());
        // Remember is on at this point. The next request comes from another sender and has a
        // fingerprint of its own, so finding it off can't be put down to a missing fingerprint.
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::PendingRequest;
            f.request = request(QStringLiteral("Hall"), {fileInfo("b", 1)}, QStringLiteral("CD"));
        }));
        QVERIFY(!desk.remember());

        // A received text offers copying and hides its path; a file shows its path.
        const IncomingRequestInfo text = request(QStringLiteral("Den"), {fileInfo("n.txt", 5, "text/plain")});
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::Done;
            f.request = text;
            f.totalBytes = 5;
            f.succeeded = true;
            f.savedPath = QStringLiteral("/r/n.txt");
            f.elapsed = 400ms;
        }));
        QVERIFY(desk.isTextTransfer());
        // The state does have a saved path; it is held back because the transfer is a text.
        QCOMPARE(desk.shownSavedPath(), QString());
        QCOMPARE(desk.title(), QStringLiteral("Received from ") + iso("Den"));
        // The line is made of item count, size and duration: 5 bytes and 400 ms give "5 B" and
        // "under a second".
        QCOMPARE(desk.detail(), QStringLiteral("1 item  ·  5 B  ·  under a second"));
        const IncomingRequestInfo file = request(QStringLiteral("Den"), {fileInfo("a.bin", 5)});
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::Done;
            f.request = file;
            f.succeeded = true;
            f.savedPath = QStringLiteral("/r/a.bin");
        }));
        // No type was set for "a.bin", so it counts as a file, and its path is shown, isolated
        // like a name.
        QVERIFY(!desk.isTextTransfer());
        QCOMPARE(desk.shownSavedPath(), iso("/r/a.bin"));

        // Declined: the outcome view with its note.
        desk.show(incoming([&](WinReceiveState::Fields& f) {
            f.phase = WinReceivePhase::Done;
            // Reuses the file request but leaves succeeded at its default and gives a note. The
            // note then takes the place of the count, size and duration.
            f.request = file;
            f.note = WinReceiveNote::Declined;
        }));
        QCOMPARE(desk.view(), ReceiveDeskController::DoneView);
        QCOMPARE(desk.title(), QStringLiteral("Transfer ended"));
        QCOMPARE(desk.detail(), QStringLiteral("You declined the transfer."));
    }

    // The level changes at 9000, nine tenths of the limit, and again at exactly 10000. The rows on
    // both sides of 9000 pin the boundary. The counter groups its digits, unlike the byte sizes.
    void composerLevels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("counter");
        QTest::newRow("8999") << 8999 << "normal"
                              << "#64758F"
                              << "8,999 / 10,000 characters";
        QTest::newRow("9000") << 9000 << "near"
                              << "#F5B95F"
                              << "9,000 / 10,000 characters";
        QTest::newRow("10000") << 10000 << "reached"
                               << "#FF716C"
                               << "10,000 / 10,000 characters · Character limit reached";
    }
    // Each character takes two UTF-16 units, so the last row stores 20000 units and must still be
    // accepted in full. A limit on the string's length would fail here.
    void composerLevels() {
        QFETCH(int, count);
        TextComposerController composer(&en(), QStringLiteral("text.txt"));
        // Each character a letter with a combining mark: counted once, stored twice.
        composer.setMessage(QStringLiteral("e\u0301").repeated(count));
        QCOMPARE(composer.characterCount(), count);
        QTEST(composer.levelName(), "level");
        QTEST(composer.counterColor(), "colour");
        QTEST(composer.counterText(), "counter");
    }

    void composerGraphemesAndLimit() {
        TextComposerController composer(&en(), QStringLiteral("note 1.txt"));
        // The hint is the suggested file name without its extension.
        QCOMPARE(composer.fileNameHint(), QStringLiteral("note 1"));
        // Four characters as a reader sees them, but 18 UTF-16 units: a thumb with a skin tone
        // (4), an accented e (2), a flag of two letters (4) and a family held together by joiners
        // (8).
        composer.setMessage(QStringLiteral("👍🏽e\u0301🇩🇪👨‍👩‍👧"));
        QCOMPARE(composer.characterCount(), 4);

        // Input past the limit is refused; shrinking from there is always allowed.
        const QString full = QStringLiteral("👍🏽").repeated(10000);
        composer.setMessage(full);
        QCOMPARE(composer.characterCount(), 10000);
        // This would be character 10001. The whole call is refused and the old message stays; the
        // new one is not cut to fit.
        composer.setMessage(full + QStringLiteral("x"));
        QCOMPARE(composer.message(), full);
        composer.setMessage(QStringLiteral("ok"));
        QCOMPARE(composer.characterCount(), 2);
    }

    // From and to are the selection, with -1 for both when there is none. The caret is the
    // position after the pasted text, or -1 when nothing was pasted; in those rows the result
    // column is left empty and not used.
    void composerPaste_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        const QString a9800(9800, QLatin1Char('a'));
        const QString a10000(10000, QLatin1Char('a'));
        // 10000 - 9800 leaves room for 200, so 200 of the 500 characters go in and the caret ends
        // at 10000.
        QTest::newRow("no selection: only the room")
            << a9800 << -1 << -1 << QString(500, QLatin1Char('b')) << a9800 + QString(200, QLatin1Char('b')) << 10000;
        // Replacing 300 selected characters frees 300, though the message was full. 300 of the 500
        // go in, and the caret ends at 100 + 300 = 400.
        QTest::newRow("over a selection of a full message")
            << a10000 << 100 << 400 << QString(500, QLatin1Char('b'))
            << a10000.left(100) + QString(300, QLatin1Char('b')) + a10000.mid(400) << 400;
        QTest::newRow("inside the text") << "abcd" << 1 << 3 << "XY"
                                         << "aXYd" << 3;
        // A selection dragged backwards, 3 to 1, means the same as 1 to 3. The caret ends at 1 + 1
        // = 2.
        QTest::newRow("reversed selection") << "abcd" << 3 << 1 << "Z"
                                            << "aZd" << 2;
        // Position 9 lies beyond the two characters, so the selection is ignored as a whole:
        // nothing is replaced and the paste goes to the end.
        QTest::newRow("selection out of range: at the end") << "ab" << 1 << 9 << "Z"
                                                            << "abZ" << 3;
        QTest::newRow("full, no selection") << a10000 << -1 << -1 << "b"
                                            << "" << -1;
        QTest::newRow("empty clipboard") << "ab" << -1 << -1 << ""
                                         << "" << -1;
        // One unit of room left and a surrogate pair to paste: nothing half is inserted.
        QTest::newRow("pair never split") << QString(9999, QLatin1Char('a')) << -1 << -1 << "😀"
                                          << "" << -1;
    }
    void composerPaste() {
        QFETCH(QString, message);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        QFETCH(int, caret);
        TextComposerController composer(&en(), QStringLiteral("t.txt"));
        composer.setMessage(message);
        QCOMPARE(composer.paste(clipboard, from, to), caret);
        // After a refused paste the message must be exactly what it was before.
        QCOMPARE(composer.message(), caret < 0 ? message : result);
    }

    void composerSubmit() {
        TextComposerController composer(&en(), QStringLiteral("t.txt"));
        // The spy must exist before the first submit, since it records signals from then on. The
        // count of 1 further down thus also proves that the refused submit sent nothing.
        QSignalSpy submitted(&composer, &TextComposerController::submitted);
        // Blanks and line breaks alone are no message: submit returns false.
        composer.setMessage(QStringLiteral("   \n "));
        QVERIFY(!composer.canSubmit());
        QVERIFY(!composer.submit());
        composer.setMessage(QStringLiteral("  hello \n"));
        composer.setFileName(QStringLiteral("  list  "));
        QVERIFY(composer.submit());
        QCOMPARE(submitted.size(), 1);
        // The signal carries the name first and the text second, both trimmed. The name goes out
        // as typed, without the extension of the suggested file.
        QCOMPARE(submitted.first().at(0).toString(), QStringLiteral("list"));
        QCOMPARE(submitted.first().at(1).toString(), QStringLiteral("hello"));
        // An overlong name is cut to 80 characters, whereas an overlong message is refused.
        composer.setFileName(QString(100, QLatin1Char('n')));
        QCOMPARE(composer.fileName().size(), 80);
    }

    void stageSwitch() {
        // The sign gives the side a stage enters from: 1 when going to receive, -1 when leaving it
        // for the deck. Going to the empty stage gives 0, a vertical move.
        QCOMPARE(StageSwitchMotion::direction(QStringLiteral("empty"), QStringLiteral("receive")), 1);
        QCOMPARE(StageSwitchMotion::direction(QStringLiteral("receive"), QStringLiteral("deck")), -1);
        QCOMPARE(StageSwitchMotion::direction(QStringLiteral("deck"), QStringLiteral("empty")), 0);
        // The entering stage shows nothing before 30 % of the switch and is in place at the end.
        QCOMPARE(StageSwitchMotion::enterOpacity(0.3), 0.0);
        QCOMPARE(StageSwitchMotion::enterOpacity(1.0), 1.0);
        // At the start the entering stage is 44 to the side given by the sign, or 14 below its
        // place when the direction is 0. It ends at no offset.
        QCOMPARE(StageSwitchMotion::enterOffset(0.0, 1), QPointF(44, 0));
        QCOMPARE(StageSwitchMotion::enterOffset(0.0, -1), QPointF(-44, 0));
        QCOMPARE(StageSwitchMotion::enterOffset(0.0, 0), QPointF(0, 14));
        QCOMPARE(StageSwitchMotion::enterOffset(1.0, 1), QPointF(0, 0));
        // The leaving stage is gone after 45 % of its exit and moves the other way.
        QCOMPARE(StageSwitchMotion::leaveOpacity(1.0), 1.0);
        // The argument runs backwards for the leaving stage, from 1 to 0, so 0.55 means that 45 %
        // of the exit has passed. Halfway there, at 0.775, the opacity is (0.775 - 0.55) / 0.45 =
        // 0.5.
        QCOMPARE(StageSwitchMotion::leaveOpacity(0.55), 0.0);
        QVERIFY(qAbs(StageSwitchMotion::leaveOpacity(0.775) - 0.5) < 1e-9);
        // 0.0 is the end of the exit. The stage has then moved 44 against the entering one, or 7
        // upwards in the vertical case, half the distance the entering stage covers.
        QCOMPARE(StageSwitchMotion::leaveOffset(0.0, 1), QPointF(-44, 0));
        QCOMPARE(StageSwitchMotion::leaveOffset(0.0, 0), QPointF(0, -7));
    }

    void countdownWave() {
        // Nothing left, or a fraction below zero, gives no shape at all rather than one with
        // negative width.
        QVERIFY(CountdownFill::outline(400, 50, 0, 0).isEmpty());
        QVERIFY(CountdownFill::outline(400, 50, -0.2, 0).isEmpty());
        // At 0.995 the fill already counts as full and becomes the plain rectangle, even with a
        // phase other than 0.
        QCOMPARE(CountdownFill::outline(400, 50, 0.995, 0.3).boundingRect(), QRectF(0, 0, 400, 50));
        const QPolygonF half = CountdownFill::outline(400, 50, 0.5, 0);
        // Two points along the top, 25 down the waving edge at indexes 2 to 26, and one back at
        // the lower left. The edge is thus sampled in 24 steps from y 0 to y 50.
        QCOMPARE(half.size(), 2 + 25 + 1);
        QCOMPARE(half.first(), QPointF(0, 0));
        QCOMPARE(half.last(), QPointF(0, 50));
        QCOMPARE(half[2], QPointF(200, 0)); // sin(0) at phase 0
        QCOMPARE(half[2 + 24].y(), 50.0);
        // The edge lies at 400 * 0.5 = 200 and swings by at most 3.2. For 0.002 it lies at 0.8, so
        // the swing shrinks to 0.8 as well, which gives the range from 0 to 1.6 checked next.
        for (const QPointF& point : half)
            QVERIFY(point.x() <= 200 + 3.2 + 1e-9);
        // Near the edges the wave flattens so that it never leaves the rectangle.
        for (const QPointF& point : CountdownFill::outline(400, 50, 0.002, 0.25))
            QVERIFY(point.x() >= -1e-9 && point.x() <= 1.6 + 1e-9);
        // Within the footer's rounded ends: the corners of the rectangle stay empty, the middle is filled.
        const QPainterPath full = CountdownFill::region(400, 50, 1, 0, 25);
        // With a radius of 25 the corner's centre is (25, 25). The point (1, 1) is about 33.9 away
        // from it and so outside the curve; (399, 49) mirrors it at the opposite corner.
        QVERIFY(!full.contains(QPointF(1, 1)) && !full.contains(QPointF(399, 49)));
        QVERIFY(full.contains(QPointF(25, 25)) && full.contains(QPointF(200, 1)));
        // With radius 0 the same corner point is filled, so the gap above comes from the rounding
        // alone.
        QVERIFY(CountdownFill::region(400, 50, 0.3, 0, 0).contains(QPointF(1, 1)));
    }

    void qrCodeDecodesToThePeerLink() {
        // Reads the code with an independent program, so a mistake in drawing it can't be hidden
        // by the same mistake in reading it.
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            // On a CI machine a missing decoder fails the test, because a skip could go unnoticed
            // there. Elsewhere the test is skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("zbarimg (zbar-tools) is missing");
            QSKIP("zbarimg (zbar-tools) is missing");
        }
        // Fills in every kind of content that makes the link long or awkward: characters outside
        // ASCII in the name, a fingerprint of 32 pairs (31 * 3 + 2 = 95 characters) and two
        // addresses.
        PeerLink link;
        link.name = QStringLiteral("Küche ✓");
        link.colorIndex = 2;
        link.port = 53317;
        link.platform = QStringLiteral("linux");
        link.fingerprint = QStringLiteral("AB:").repeated(31) + QStringLiteral("AB");
        link.addresses = {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
        const QrDialogController dialog(link, QStringLiteral("Küche"), 2);
        QVERIFY(dialog.ready());
        QCOMPARE(dialog.link(), link.encode());
        QVERIFY(dialog.imageSource().startsWith(QStringLiteral("image://lumadropqr/")));

        const QImage code = QrCodeImage::renderToFit(dialog.link(), 230);
        QVERIFY(!code.isNull());
        // The code must fit into 230 but also use the space: at 115 or less it could be drawn at
        // twice the size and still fit.
        QVERIFY(code.width() <= 230 && code.width() > 115);
        // The white margin of the card serves as quiet zone.
        QImage card(code.width() + 40, code.height() + 40, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it must be filled before the code is drawn 20
        // pixels in from each side.
        card.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the card is saved.
        QPainter(&card).drawImage(20, 20, code);
        TempDir dir;
        QVERIFY(card.save(dir.file(QStringLiteral("qr.png"))));
        QProcess zbar;
        // The raw option leaves out the symbol type in front of the data, and the binary setting
        // turns off the decoder's own guess at a character set, so the UTF-8 bytes arrive
        // unchanged.
        zbar.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"),
                             dir.file(QStringLiteral("qr.png"))});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.exitCode(), 0);
        QByteArray decoded = zbar.readAllStandardOutput();
        // The decoder may end its output with a line break that isn't part of the link. Just one
        // is removed.
        if (decoded.endsWith('\n'))
            decoded.chop(1);
        QCOMPARE(QString::fromUtf8(decoded), link.encode());
    }

    // Without a link there is no code and no image source, but name and colour are still
    // available, and the name is cleaned of its override as elsewhere.
    void qrDialogWithoutLink() {
        const QrDialogController dialog(std::nullopt, QStringLiteral("Den\u202E"), 3);
        QVERIFY(!dialog.ready());
        QCOMPARE(dialog.imageSource(), QString());
        QCOMPARE(dialog.deviceName(), iso("Den"));
        QCOMPARE(dialog.deviceColor(), 3);
        // An empty text gives a null image, which a caller can test for before drawing.
        QVERIFY(QrCodeImage::render(QString()).isNull());
    }
};

// Creates the application object, which the font and painting tests need, and runs the slots. The
// moc file must be included here, after the class, because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
