#include "SendingSide.h"
#include "ServerFixture.h"
#include "identity/DeviceNameUtils.h"
#include "send/WinSendBatchNotifier.h"
#include "send/WinSendPayload.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(lumadrop::WinSendFailure)
Q_DECLARE_METATYPE(lumadrop::WinSendRefusal)
Q_DECLARE_METATYPE(lumadrop::WinSendBatchState)

namespace {

LocalDevice deviceOf(const ServerFixture& fixture, const QString& name, const QString& ip) {
    LocalDevice device;
    device.name = name;
    device.ip = ip;
    device.port = fixture.port();
    device.fingerprint = fixture.identity->fingerprint();
    return device;
}

PickedFile writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return {path, name, content.size()};
}

using Sender = SendingSide;

// Every request a server receives, decided at once.
struct Decider {
    Decider(ServerFixture& fixture, bool accept) {
        fixture.server->subscribeTransferRequests(&context,
                                                  [&fixture, accept, this](const IncomingRequestPtr& request) {
                                                      requests.append(request);
                                                      if (accept) {
                                                          request->accept();
                                                          fixture.server->registerAcceptedTransfer(request);
                                                      } else {
                                                          request->decline();
                                                      }
                                                  });
    }
    QObject context;
    QList<IncomingRequestPtr> requests;
};

WinDeviceSendPhase phaseOf(const WinSendBatchNotifier& notifier, const QString& ip) {
    return notifier.state().transferFor(ip).value().phase;
}

} // namespace

class TestSendBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classifiesErrorTexts_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<WinSendFailure>("failure");
        const auto row = [](const char* name, const QString& message, WinSendFailure failure) {
            QTest::newRow(name) << message << failure;
        };
        row("empty", QString(), WinSendFailure::Other);
        row("fingerprint", "TLS fingerprint not yet received for this device.", WinSendFailure::StillConnecting);
        row("storage text", "Kitchen does not have enough free storage.", WinSendFailure::StorageFull);
        row("storage code", "Device said INSUFFICIENT_STORAGE", WinSendFailure::StorageFull);
        row("cancelled by", "Cancelled by Kitchen.", WinSendFailure::CancelledByDevice);
        row("cannot save", "Kitchen cannot write to its save folder (\"a.txt\").", WinSendFailure::ReceiverCannotSave);
        row("stall beats timed out", "Transfer timed out because the receiver stopped responding.",
            WinSendFailure::ReceiverStopped);
        row("changed", "\"a.txt\" changed after it was selected. Select it again.", WinSendFailure::FileChanged);
        row("not found", "File not found. Please choose the files again.", WinSendFailure::FileChanged);
        row("unreadable", "Could not read \"a.txt\". Check file permissions.", WinSendFailure::FileChanged);
        row("no files", "No files to send.", WinSendFailure::FileChanged);
        row("timed out", "Connection timed out. Check that both devices are on the same Wi-Fi.",
            WinSendFailure::TimedOut);
        row("secure", "Secure connection failed. Rediscover the device and try again.", WinSendFailure::SecureFailed);
        row("identity", "This device security identity is unavailable.", WinSendFailure::SecureFailed);
        row("connection error is network", "Connection error. Check that both devices are on the same network.",
            WinSendFailure::Network);
        row("unreachable", "Host unreachable", WinSendFailure::Network);
        row("could not connect", "Could not connect. Is Lumadrop open on the other device?",
            WinSendFailure::NotReachable);
        row("could not send", "Could not send files. Check both devices are still connected.",
            WinSendFailure::NotReachable);
        row("expired", "Transfer session expired on device.", WinSendFailure::NoResponse);
        row("unknown", "Device returned error (418).", WinSendFailure::Other);
        // Names chosen by other people never decide the kind.
        row("device named CHANGED cancels", "Cancelled by CHANGED.", WinSendFailure::CancelledByDevice);
        row("device named fingerprint cancels", "Cancelled by fingerprint.", WinSendFailure::CancelledByDevice);
        row("device named network is full", "network does not have enough free storage.", WinSendFailure::StorageFull);
        row("file named fingerprint", "Device returned error (500) for \"fingerprint.txt\".", WinSendFailure::Other);
        row("file named timed out changed", "\"timed out.txt\" changed after it was selected. Select it again.",
            WinSendFailure::FileChanged);
    }
    void classifiesErrorTexts() {
        QFETCH(QString, message);
        QFETCH(WinSendFailure, failure);
        QCOMPARE(WinSendBatchNotifier::classifySendError(message.isNull() ? std::nullopt : std::optional(message)),
                 failure);
    }

    // One device accepts and one declines; a retry then asks only the one that declined, with the
    // manifest of the first attempt.
    void declineThenRetryOnlyTheFailedDevice() {
        ServerFixture accepting;
        ServerFixture declining(true, QHostAddress(QStringLiteral("127.0.0.3")));
        Decider yes(accepting, true);
        auto no = std::make_unique<Decider>(declining, false);
        Sender sender(accepting.clock);
        QSignalSpy sounds(&sender.notifier, &WinSendBatchNotifier::completionSoundRequested);

        QTemporaryDir dir;
        const QByteArray content = QByteArray(300000, 'x') + "end";
        const QList<PickedFile> files{writeFile(dir, "one.bin", content), writeFile(dir, "empty.txt", {})};
        const LocalDevice a = deviceOf(accepting, "Kitchen", "127.0.0.1");
        const LocalDevice b = deviceOf(declining, "Study", "127.0.0.3");
        bool done = false;
        sender.notifier.start({a, b}, files, 2, std::nullopt, [&] { done = true; });
        QCOMPARE(sender.notifier.state().sends.size(), 2);
        QCOMPARE(sender.notifier.state().itemCount, 2);
        QVERIFY(sender.notifier.state().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

        const WinSendBatchState finished = sender.notifier.state();
        QVERIFY(finished.isFinished());
        QCOMPARE(finished.sentCount(), 1);
        const WinDeviceSend sent = finished.transferFor(a.ip).value();
        QCOMPARE(sent.phase, WinDeviceSendPhase::Sent);
        QCOMPARE(sent.progress, 1.0);
        QCOMPARE(sent.totalBytes, content.size());
        QCOMPARE(sent.totalFiles, 2);
        QCOMPARE(finished.transferFor(b.ip)->phase, WinDeviceSendPhase::Failed);
        QCOMPARE(finished.transferFor(b.ip)->failure, std::optional(WinSendFailure::Declined));
        QCOMPARE(sounds.size(), 1);
        QFile stored(QDir(accepting.saveFolder()).filePath("one.bin"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), content);

        // The file changes on disk without a new size: a fresh hash would announce a new digest, the
        // reused manifest announces the old one.
        const QList<TransferFileInfo> firstManifest = no->requests.first()->files;
        no = std::make_unique<Decider>(declining, true);
        done = false;
        QSignalSpy states(&sender.notifier, &WinSendBatchNotifier::changed);
        sender.notifier.retryFailed([&] { done = true; });
        QVERIFY(!states.isEmpty());
        const auto retried = states.first().last().value<WinSendBatchState>();
        QCOMPARE(retried.transferFor(b.ip)->phase, WinDeviceSendPhase::Preparing);
        QCOMPARE(retried.transferFor(b.ip)->failure, std::nullopt);
        QCOMPARE(retried.transferFor(a.ip)->phase, WinDeviceSendPhase::Sent);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(no->requests.size(), 1);
        QCOMPARE(no->requests.first()->files, firstManifest);
        QCOMPARE(yes.requests.size(), 1); // the device that had everything was not asked again
        QCOMPARE(sender.notifier.state().transferFor(a.ip)->bytesSent, sent.bytesSent);
        QCOMPARE(phaseOf(sender.notifier, b.ip), WinDeviceSendPhase::Sent);
        QCOMPARE(sounds.size(), 2);
    }

    void allDeclinedPlaysNoSound() {
        ServerFixture fixture;
        Decider no(fixture, false);
        Sender sender(fixture.clock);
        QSignalSpy sounds(&sender.notifier, &WinSendBatchNotifier::completionSoundRequested);
        QTemporaryDir dir;
        bool done = false;
        sender.notifier.start({deviceOf(fixture, "Kitchen", "127.0.0.1")}, {writeFile(dir, "a.txt", "a")}, 1,
                              std::nullopt, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(sender.notifier.state().sends.first().failure, std::optional(WinSendFailure::Declined));
        QCOMPARE(sounds.size(), 0);
    }

    // Before any request: a vanished file fails every device, and cancelling while hashing cancels every
    // device at once. Neither reaches a receiver.
    void endsBeforeAnyRequest_data() {
        QTest::addColumn<bool>("deleteFile");
        QTest::newRow("file deleted") << true;
        QTest::newRow("cancelled while hashing") << false;
    }
    void endsBeforeAnyRequest() {
        QFETCH(bool, deleteFile);
        ServerFixture fixture;
        Decider yes(fixture, true);
        Sender sender(fixture.clock);
        QTemporaryDir dir;
        const PickedFile file = writeFile(dir, "a.bin", QByteArray(1 << 20, 'a'));
        if (deleteFile)
            QVERIFY(QFile::remove(file.path));
        bool done = false;
        sender.notifier.start({deviceOf(fixture, "Kitchen", "127.0.0.1"), deviceOf(fixture, "Study", "127.0.0.3")},
                              {file}, 1, std::nullopt, [&] { done = true; });
        if (!deleteFile) {
            sender.notifier.cancelAll();
            QVERIFY(done); // at once: no session existed yet
        }
        QTRY_VERIFY(done);
        for (const WinDeviceSend& send : sender.notifier.state().sends) {
            QCOMPARE(send.phase, deleteFile ? WinDeviceSendPhase::Failed : WinDeviceSendPhase::Cancelled);
            QCOMPARE(send.failure, deleteFile ? std::optional(WinSendFailure::FileChanged) : std::nullopt);
            QCOMPARE(send.failureMessage.value_or("").startsWith("File changed after selection"), deleteFile);
        }
        QTest::qWait(200); // a late manifest must not start anything
        QVERIFY(yes.requests.isEmpty());
        QVERIFY(sender.notifier.state().isFinished());
    }

    // A basket beyond what one request carries is refused before any file is read or any device asked.
    void refusesBasketsBeyondTheLimits_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<WinSendRefusal>("refusal");
        QTest::newRow("1025 files") << 1025 << 10 << WinSendRefusal::tooManyFiles;
        QTest::newRow("names too long for the body") << 1000 << 240 << WinSendRefusal::requestTooLarge;
    }
    void refusesBasketsBeyondTheLimits() {
        QFETCH(int, count);
        QFETCH(int, nameLength);
        QFETCH(WinSendRefusal, refusal);
        ServerFixture fixture;
        Decider yes(fixture, true);
        Sender sender(fixture.clock);
        QList<PickedFile> files; // none exists: reading any of them would fail the batch instead
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1-").arg(i) + QString(nameLength, QLatin1Char('n'));
            files.append({QStringLiteral("/nonexistent/") + name, name, 1});
        }
        QSignalSpy states(&sender.notifier, &WinSendBatchNotifier::changed);
        bool done = false;
        const std::optional<WinSendRefusal> refused = sender.notifier.start(
            {deviceOf(fixture, "Kitchen", "127.0.0.1")}, files, count, std::nullopt, [&] { done = true; });
        QCOMPARE(refused, std::optional(refusal));
        QVERIFY(done);
        QVERIFY(states.isEmpty());
        QVERIFY(!sender.notifier.state().isActive());
        QTest::qWait(100);
        QVERIFY(yes.requests.isEmpty());
        // One file fewer of each kind of trouble is sent as usual.
        QCOMPARE(WinSendBatchNotifier::checkLimits(files.mid(0, refusal == WinSendRefusal::tooManyFiles ? 1024 : 600),
                                                   *sender.identity.identity, fixture.clock, sender.names),
                 std::nullopt);
    }

    // A cancel from someone watching the device go to waiting is not lost: the receiver is never left
    // holding a request that it may accept.
    void cancelWhileWaitingIsPublished() {
        ServerFixture fixture;
        Decider yes(fixture, true);
        QSignalSpy remoteCancels(fixture.server.get(), &WinLocalServerService::remoteCancel);
        Sender sender(fixture.clock);
        QTemporaryDir dir;
        const LocalDevice device = deviceOf(fixture, "Kitchen", "127.0.0.1");
        connect(&sender.notifier, &WinSendBatchNotifier::changed, this,
                [&](const WinSendBatchState&, const WinSendBatchState& state) {
                    if (state.transferFor(device.ip)->phase == WinDeviceSendPhase::Waiting)
                        sender.notifier.cancelAll();
                });
        bool done = false;
        sender.notifier.start({device}, {writeFile(dir, "a.txt", "a")}, 1, std::nullopt, [&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(phaseOf(sender.notifier, device.ip), WinDeviceSendPhase::Cancelled);
        QTest::qWait(200);
        // Asked and then told, or never asked: no accepted transfer waits for files.
        QCOMPARE(remoteCancels.size(), yes.requests.size());
        QVERIFY(fixture.saveFolderEntries().isEmpty());
        for (const IncomingRequestPtr& request : yes.requests)
            QVERIFY(!fixture.server->session(request->transferId));
    }

    // The countdown runs while the receiver's user decides; a second start is refused meanwhile; cancel
    // tells the receiver; a new batch afterwards replaces the old one and deletes its temporary folder.
    void countdownCancelAndNextBatch() {
        ServerFixture fixture;
        QObject context;
        QList<IncomingRequestPtr> seen;
        fixture.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { seen.append(r); });
        QSignalSpy remoteCancels(fixture.server.get(), &WinLocalServerService::remoteCancel);
        QSignalSpy polls(fixture.server.get(), &WinLocalServerService::decisionPolled);
        Sender sender(fixture.clock);
        QTemporaryDir dir;
        const QString oldTemp = dir.filePath("lumadrop_send_old");
        QVERIFY(QDir().mkpath(oldTemp));
        const LocalDevice device = deviceOf(fixture, "Kitchen", "127.0.0.1");
        bool done = false;
        sender.notifier.start({device}, {writeFile(dir, "a.txt", "a")}, 1, oldTemp, [&] { done = true; });
        // Polling: the sender holds the identifier, so its cancel reaches the receiver.
        QTRY_VERIFY(!polls.isEmpty());
        QCOMPARE(phaseOf(sender.notifier, device.ip), WinDeviceSendPhase::Waiting);
        fixture.clock.advance(3100ms);
        QCOMPARE(sender.notifier.state().sends.first().acceptanceCountdown, 117);

        bool refused = false;
        sender.notifier.start({device}, {writeFile(dir, "b.txt", "b")}, 1, std::nullopt, [&] { refused = true; });
        QVERIFY(refused);
        QCOMPARE(sender.notifier.state().sends.size(), 1);

        sender.notifier.cancelAll();
        QTRY_VERIFY(done);
        QCOMPARE(phaseOf(sender.notifier, device.ip), WinDeviceSendPhase::Cancelled);
        QTRY_COMPARE(remoteCancels.size(), 1);
        QVERIFY(QDir(oldTemp).exists());

        Decider yes(fixture, true);
        done = false;
        sender.notifier.start({device}, {writeFile(dir, "c.txt", "c")}, 1, std::nullopt, [&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(phaseOf(sender.notifier, device.ip), WinDeviceSendPhase::Sent);
        QTRY_VERIFY(!QDir(oldTemp).exists());

        sender.notifier.clear();
        QVERIFY(!sender.notifier.state().isActive());
    }

    // Cancelling during the upload rolls the receiver back; disposal while waiting tells the receiver too.
    void cancelDuringUploadAndDisposal() {
        ServerFixture fixture;
        fixture.freeBytes = qint64(1) << 40;
        Decider yes(fixture, true);
        auto sender = std::make_unique<Sender>(fixture.clock);
        QTemporaryDir dir;
        const LocalDevice device = deviceOf(fixture, "Kitchen", "127.0.0.1");
        bool done = false;
        // Cancel once the second file is arriving, after the first was stored.
        QObject watcher;
        connect(fixture.server.get(), &WinLocalServerService::receiveProgress, &watcher,
                [&](const ReceiveProgress& progress) {
                    if (progress.fileIndex == 1 && !sender->notifier.state().isFinished())
                        sender->notifier.cancelAll();
                });
        sender->notifier.start(
            {device}, {writeFile(dir, "first.txt", "one"), writeFile(dir, "big.bin", QByteArray(8 << 20, 'z'))}, 2,
            std::nullopt, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(phaseOf(sender->notifier, device.ip), WinDeviceSendPhase::Cancelled);
        // Whichever reaches the receiver first, the lost upload or the cancel, the transfer is rolled back.
        QTRY_VERIFY(!fixture.server->session(yes.requests.first()->transferId));
        QTRY_VERIFY(fixture.saveFolderEntries().isEmpty());

        ServerFixture undecided(true, QHostAddress(QStringLiteral("127.0.0.3")));
        QObject context;
        QList<IncomingRequestPtr> pending;
        undecided.server->subscribeTransferRequests(&context, [&](const IncomingRequestPtr& r) { pending.append(r); });
        QSignalSpy undecidedCancels(undecided.server.get(), &WinLocalServerService::remoteCancel);
        QSignalSpy polls(undecided.server.get(), &WinLocalServerService::decisionPolled);
        // A batch disposed while the process goes on: the notice outlives it.
        auto batch = std::make_unique<WinSendBatchNotifier>(*sender->identity.identity, fixture.clock,
                                                            *sender->identity.cancels, sender->names);
        batch->start({deviceOf(undecided, "Study", "127.0.0.3")}, {writeFile(dir, "d.txt", "d")}, 1, std::nullopt);
        QTRY_VERIFY(!polls.isEmpty());
        batch.reset();
        QTRY_COMPARE(undecidedCancels.size(), 1);
        QCOMPARE(pending.first()->decision(), WinIncomingTransferRequest::Decision::Declined);
    }
};

QTEST_GUILESS_MAIN(TestSendBatch)
#include "tst_sendbatch.moc"
