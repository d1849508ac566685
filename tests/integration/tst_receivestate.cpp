/*
 * Checks the receive state machine of WinReceiveNotifier against a running server, from an
 * incoming request through countdown, answer and upload to the final note. A Harness joins the
 * server, its stores, a signing sender and the notifier, and records each published change as a
 * pair of previous and next state. Requests, polls and uploads travel over HTTP, while some events
 * are emitted straight from the server object to reach cases a sender would hardly produce on cue.
 * Time comes from the fixture's clock, which tests advance by hand, so a two-minute countdown
 * takes no real waiting and speeds come out exact.
 */
#include "ServerFixture.h"
#include "TestIdentities.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinReceiveNotifier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

using Phase = WinReceivePhase;
using Note = WinReceiveNote;

// The default constructor is there for the meta type system, which must be able to create an empty
// value when a FileSpec is a test column.
struct FileSpec {
    FileSpec() = default;
    FileSpec(QString name, QByteArray content, QString type = QStringLiteral("application/octet-stream"))
        : name(std::move(name))
        , content(std::move(content))
        , type(std::move(type)) {}
    QString name;
    QByteArray content;
    QString type;
};

// The contents are 10 and 6 bytes long; the total of 16 that many checks expect comes from here.
const QList<FileSpec> kTwoFiles{{"a.bin", "first file"}, {"b.bin", "second"}};

// Everything a receiving device has: a running server, its stores and the holder under test,
// plus a sender on 127.0.0.1 signing as identity B.
struct Harness {
    // The order of these members matters: the stores and the sender are built from the fixture,
    // and the notifier refers to both the fixture and knownDevices, so it must be declared after
    // them and destroyed before them.
    ServerFixture fixture;
    KnownDevicesService knownDevices{fixture.secrets, fixture.preferences};
    TestHttpsClient sender{fixture.port()};
    std::unique_ptr<WinReceiveNotifier> notifier;
    QList<std::pair<WinReceiveState, WinReceiveState>> changes;

    Harness() { createNotifier(); }

    // Called again, it replaces the notifier with a fresh one on the same server and stores, while
    // the recorded changes are kept.
    void createNotifier() {
        notifier =
            std::make_unique<WinReceiveNotifier>(*fixture.server, knownDevices, fixture.preferences, fixture.clock);
        // Connected before watch(), because watching can itself publish a change when a request is
        // already waiting at the server.
        QObject::connect(notifier.get(), &WinReceiveNotifier::changed,
                         [this](const WinReceiveState& previous, const WinReceiveState& next) {
                             changes.append({previous, next});
                         });
        notifier->watch();
    }

    // Gives a reference, so a test that compares before and after has to copy the state first.
    const WinReceiveState& state() const { return notifier->state(); }

    // Builds the body without a proof; send() has the fixture sign it. A null kind leaves
    // transferKind out altogether instead of sending an empty one.
    static Json request(const QList<FileSpec>& files, const QString& senderName, const char* kind) {
        Json list = Json::array();
        for (const FileSpec& file : files) {
            Json entry = Json::object();
            entry["name"] = file.name.toStdString();
            entry["size"] = file.content.size();
            entry["type"] = file.type.toStdString();
            entry["sha256"] = QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex().toStdString();
            list.push_back(entry);
        }
        Json body = Json::object();
        body["files"] = list;
        body["senderName"] = senderName.toStdString();
        if (kind)
            body["transferKind"] = kind;
        return body;
    }

    // Posts a signed request and returns its identifier ("" when refused).
    QString send(const QList<FileSpec>& files = kTwoFiles, const QString& senderName = QStringLiteral("Sender B"),
                 const char* kind = nullptr) {
        const auto response =
            sender.request("POST", "/transfer/request", fixture.signedBody(request(files, senderName, kind)));
        if (!response || response->status != 200)
            return {};
        return QString::fromStdString(Json::parse(response->body.toStdString())["transferId"].get<std::string>());
    }

    // The raw body is returned so that tests can compare the exact JSON. The placeholder keeps a
    // failed connection apart from an empty answer in the failure output.
    QByteArray poll(const QString& transferId) {
        const auto response = sender.request("GET", "/transfer/result/" + transferId.toLatin1());
        return response ? response->body : QByteArray("<no response>");
    }

    // Asks only for some response, whatever its status. A failed check in a helper like this marks
    // the test as failed but returns from the helper alone, so the calling test runs on.
    void senderCancels(const QString& transferId) {
        QVERIFY(sender.request("POST", "/transfer/cancel/" + transferId.toLatin1()));
    }

    // The name is percent-encoded because it becomes part of the URL. False covers both a missing
    // response and any status but 200, which is what a test of a refused upload relies on.
    bool upload(const QString& transferId, const FileSpec& file) {
        const auto response = fixture.upload(sender, transferId, QUrl::toPercentEncoding(file.name), file.content);
        return response && response->status == 200;
    }

    void setAutoAccept(bool on) {
        QVERIFY(fixture.preferences.setBool(QString::fromLatin1(WinAutoAcceptNotifier::kPreferenceKey), on));
    }
    // Stores the name and fingerprint together; auto-accept later compares both with the request,
    // so the name has to equal the senderName that is sent.
    void trust(const QString& name, const QString& fingerprint) {
        QVERIFY(knownDevices.add(knownDeviceEntry(name, fingerprint)).ok());
    }

    // Empty when no request is shown, as in the idle state.
    QString shownId() const { return state().request() ? state().request()->transferId : QString(); }
};

QString senderB() { return TestIdentities::b().fingerprint; }

// Notes travel through the test tables as int so that -1 can stand for "no note".
int noteOf(const WinReceiveState& state) { return state.note() ? int(*state.note()) : -1; }

// The enumerators must keep the numeric order of WinReceivePhase, since transitions() casts a From
// straight to a Phase to check its starting point.
enum class From { idle, pendingRequest, receiving, done };

// What transitions() can do to the notifier. senderCancel goes through the HTTP route, whereas
// sessionCancelledEvent emits the server's signal directly; a waiting request must end the same
// way for both.
enum class Event {
    request,
    autoAcceptedRequest,
    countdownTick,
    countdownRunsOut,
    accept,
    decline,
    cancel,
    progress,
    completion,
    senderCancel,
    sessionCancelledEvent,
    eventsOfAnotherTransfer,
    reset,
};

} // namespace

// QFETCH takes the values out of a QVariant, so the enums and structs used as columns have to be
// known as meta types.
Q_DECLARE_METATYPE(From)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(FileSpec)
Q_DECLARE_METATYPE(lumadrop::WinReceivePhase)
Q_DECLARE_METATYPE(lumadrop::WinReceiveNote)

class TestReceiveState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transitions_data() {
        QTest::addColumn<From>("from");
        QTest::addColumn<Event>("event");
        QTest::addColumn<bool>("unchanged");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("note"); // -1: none
        QTest::addColumn<int>("secondsLeft");

        // The default of secondsLeft is the full 120, because any event that ends or replaces the
        // countdown puts the value back to its start. Only the row for a single tick expects
        // something else.
        const auto changes = [](const char* name, From from, Event event, Phase phase, int note,
                                int secondsLeft = ReceiveStateLimits::kAcceptanceSeconds) {
            QTest::newRow(name) << from << event << false << phase << note << secondsLeft;
        };
        // The phase, note and seconds given here are mere fillers: transitions() returns before it
        // looks at them when the row is marked unchanged.
        const auto ignored = [](const char* name, From from, Event event) {
            QTest::newRow(name) << from << event << true << Phase::Idle << -1 << 0;
        };
        const int none = -1;

        changes("idle: request", From::idle, Event::request, Phase::PendingRequest, none);
        changes("done: request", From::done, Event::request, Phase::PendingRequest, none);
        changes("idle: auto-accepted request", From::idle, Event::autoAcceptedRequest, Phase::Receiving, none);
        // A finished transfer that is still on display does not block the next one; both kinds of
        // request replace it.
        changes("done: auto-accepted request", From::done, Event::autoAcceptedRequest, Phase::Receiving, none);
        ignored("pending: request", From::pendingRequest, Event::request);
        ignored("receiving: request", From::receiving, Event::request);
        ignored("pending: auto-accepted request", From::pendingRequest, Event::autoAcceptedRequest);
        // One tick takes the countdown from 120 to 119 and leaves the request waiting.
        changes("pending: tick", From::pendingRequest, Event::countdownTick, Phase::PendingRequest, none, 119);
        changes("pending: countdown runs out", From::pendingRequest, Event::countdownRunsOut, Phase::Done,
                int(Note::Declined));
        changes("pending: accept", From::pendingRequest, Event::accept, Phase::Receiving, none);
        ignored("receiving: accept", From::receiving, Event::accept);
        ignored("done: accept", From::done, Event::accept);
        ignored("idle: accept", From::idle, Event::accept);
        changes("pending: decline", From::pendingRequest, Event::decline, Phase::Done, int(Note::Declined));
        // Declining also ends a transfer that is already running, and the note then says Declined.
        // Cancelling the same transfer gives Cancelled instead, and cancelling has no effect on a
        // request that still waits.
        changes("receiving: decline", From::receiving, Event::decline, Phase::Done, int(Note::Declined));
        ignored("idle: decline", From::idle, Event::decline);
        changes("receiving: cancel", From::receiving, Event::cancel, Phase::Done, int(Note::Cancelled));
        ignored("pending: cancel", From::pendingRequest, Event::cancel);
        ignored("done: cancel", From::done, Event::cancel);
        changes("receiving: progress", From::receiving, Event::progress, Phase::Receiving, none);
        ignored("pending: progress", From::pendingRequest, Event::progress);
        ignored("done: progress", From::done, Event::progress);
        changes("receiving: completion", From::receiving, Event::completion, Phase::Done, int(Note::FilesReceived));
        // A completion is taken at its word for the shown transfer, even if the notifier has not
        // seen an acceptance.
        changes("pending: completion", From::pendingRequest, Event::completion, Phase::Done, int(Note::FilesReceived));
        // The done state is reached by declining, so this row also shows that a completion for the
        // same transfer replaces the note Declined with FilesReceived.
        changes("done: completion", From::done, Event::completion, Phase::Done, int(Note::FilesReceived));
        changes("receiving: sender cancels", From::receiving, Event::senderCancel, Phase::Done,
                int(Note::CancelledBySender));
        changes("pending: sender cancels the request", From::pendingRequest, Event::senderCancel, Phase::Done,
                int(Note::CancelledBySender));
        changes("pending: session cancelled event", From::pendingRequest, Event::sessionCancelledEvent, Phase::Done,
                int(Note::CancelledBySender));
        // Once done, a late cancel must not overwrite the note of how the transfer ended.
        ignored("done: sender cancels", From::done, Event::senderCancel);
        ignored("done: session cancelled event", From::done, Event::sessionCancelledEvent);
        ignored("pending: events of another transfer", From::pendingRequest, Event::eventsOfAnotherTransfer);
        ignored("receiving: events of another transfer", From::receiving, Event::eventsOfAnotherTransfer);
        changes("pending: reset", From::pendingRequest, Event::reset, Phase::Idle, none);
        changes("receiving: reset", From::receiving, Event::reset, Phase::Idle, none);
        changes("done: reset", From::done, Event::reset, Phase::Idle, none);
        ignored("idle: reset", From::idle, Event::reset);
    }

    // Brings a fresh harness to the starting phase, applies one event and compares the state and
    // the published changes with the row.
    void transitions() {
        QFETCH(From, from);
        QFETCH(Event, event);
        QFETCH(bool, unchanged);
        QFETCH(Phase, phase);
        QFETCH(int, note);
        QFETCH(int, secondsLeft);

        Harness h;
        // Every start but idle needs a request first. It is then accepted for receiving or
        // declined for done, so a done start carries the note Declined.
        if (from != From::idle)
            QVERIFY(!h.send().isEmpty());
        if (from == From::receiving)
            h.notifier->accept();
        if (from == From::done)
            h.notifier->decline();
        QCOMPARE(h.state().phase(), Phase(from));
        // From idle this is an empty identifier; rows that start there either bring their own
        // request or expect to be ignored.
        const QString shown = h.shownId();
        const WinReceiveState before = h.state();
        // The steps that led to the starting phase published changes too, and only those of the
        // event are counted below.
        h.changes.clear();

        switch (event) {
        case Event::request:
            QVERIFY(!h.send().isEmpty());
            break;
        // Both the preference and the stored device must be in place before the request arrives,
        // as the decision to accept without asking falls on arrival.
        case Event::autoAcceptedRequest:
            h.setAutoAccept(true);
            h.trust(QStringLiteral("Sender B"), senderB());
            QVERIFY(!h.send().isEmpty());
            break;
        case Event::countdownTick:
            h.fixture.clock.advance(ReceiveStateLimits::kCountdownTick);
            break;
        // A tick is one second, so the product is the whole 120 seconds in a single advance; the
        // clock still has to deliver each tick on its own for the count of changes to be right.
        case Event::countdownRunsOut:
            h.fixture.clock.advance(ReceiveStateLimits::kCountdownTick * ReceiveStateLimits::kAcceptanceSeconds);
            break;
        case Event::accept:
            h.notifier->accept();
            break;
        case Event::decline:
            h.notifier->decline();
            break;
        case Event::cancel:
            h.notifier->cancel();
            break;
        // No upload takes place: 4 of 16 bytes are simply reported, which also lets the pending
        // and done rows see progress they must ignore.
        case Event::progress:
            Q_EMIT h.fixture.server->receiveProgress(ReceiveProgress{shown, 4, 16, 0, 2, "a.bin"});
            break;
        // The sizes 10 and 6 add up to the 16 bytes of the request sent by h.send(). Nothing is
        // written to the two paths.
        case Event::completion:
            Q_EMIT h.fixture.server->transferComplete(
                TransferCompleteEvent{shown,
                                      {TransferFileInfo{"a.bin", 10, {}, {}}, TransferFileInfo{"b.bin", 6, {}, {}}},
                                      {h.fixture.saveFolder() + "/a.bin", h.fixture.saveFolder() + "/b.bin"},
                                      16});
            break;
        case Event::senderCancel:
            h.senderCancels(shown);
            break;
        case Event::sessionCancelledEvent:
            Q_EMIT h.fixture.server->transferCancelled(TransferCancelledEvent{shown, "sender_cancel"});
            break;
        // The second request arrives while the first is on display. It is cancelled by its sender
        // and then reported as progressing, cancelled and complete, so the notifier must tell
        // transfers apart by identifier for each kind of event.
        case Event::eventsOfAnotherTransfer: {
            const QString other = h.send();
            QVERIFY(!other.isEmpty());
            h.senderCancels(other);
            Q_EMIT h.fixture.server->receiveProgress(ReceiveProgress{other, 4, 16, 0, 2, "x.bin"});
            Q_EMIT h.fixture.server->transferCancelled(TransferCancelledEvent{other, "sender_cancel"});
            Q_EMIT h.fixture.server->transferComplete(TransferCompleteEvent{other, {}, {}, 0});
            break;
        }
        case Event::reset:
            h.notifier->reset();
            break;
        }

        // Being ignored means two things: the state compares equal and no change was published,
        // not even one between equal states.
        if (unchanged) {
            QVERIFY(h.state() == before);
            QVERIFY(h.changes.isEmpty());
            return;
        }
        QCOMPARE(h.state().phase(), phase);
        QCOMPARE(noteOf(h.state()), note);
        QCOMPARE(h.state().secondsLeft(), secondsLeft);
        // One published change per event (the countdown publishes each tick), even for a request
        // accepted without asking.
        QCOMPARE(h.changes.size(), event == Event::countdownRunsOut ? ReceiveStateLimits::kAcceptanceSeconds : 1);
        // The first change must start from the state before the event and the last must end in the
        // current one, so listeners that follow the pairs end up with what state() returns.
        QVERIFY(h.changes.first().first == before);
        QVERIFY(h.changes.last().second == h.state());
        // The request stays on display when its transfer ends. It is gone only after a reset, and
        // a new request brings a new identifier.
        if (phase != Phase::Idle && event != Event::request && event != Event::autoAcceptedRequest)
            QCOMPARE(h.shownId(), shown);
    }

    void countdownDeclinesAfterTwoMinutes() {
        Harness h;
        const QString id = h.send();
        QCOMPARE(h.state().phase(), Phase::PendingRequest);
        QCOMPARE(h.state().secondsLeft(), 120);
        // The size stays 0 while the user is being asked, although the request already names its
        // files; it is filled in on the answer.
        QCOMPARE(h.state().totalBytes(), 0);

        h.fixture.clock.advance(119s);
        QCOMPARE(h.state().phase(), Phase::PendingRequest);
        QCOMPARE(h.state().secondsLeft(), 1);
        // One change for the arrival of the request and one for each of the 119 ticks.
        QCOMPARE(h.changes.size(), 1 + 119);
        QCOMPARE(h.poll(id), QByteArray("{\"status\":\"pending\"}"));

        // At 119.999 seconds the request still waits, and the last millisecond declines it. This
        // pins the end of the countdown to exactly 120 seconds.
        h.fixture.clock.advance(999ms);
        QCOMPARE(h.state().phase(), Phase::PendingRequest);
        h.fixture.clock.advance(1ms);
        QCOMPARE(h.state().phase(), Phase::Done);
        QCOMPARE(noteOf(h.state()), int(Note::Declined));
        QCOMPARE(h.state().secondsLeft(), 120);
        QCOMPARE(h.state().totalBytes(), 16); // the request's size once refused
        QCOMPARE(h.state().fileCount(), 1);   // as shown while waiting
        // The sender learns of the expired countdown by polling and gets the same answer as after
        // a decline by the user.
        QCOMPARE(h.poll(id), QByteArray("{\"status\":\"declined\"}"));

        // The countdown is over: nothing more happens.
        const int published = int(h.changes.size());
        h.fixture.clock.advance(10s);
        QCOMPARE(h.changes.size(), published);
    }

    void answeringStopsTheCountdown() {
        Harness h;
        h.send();
        h.fixture.clock.advance(30s);
        QCOMPARE(h.state().secondsLeft(), 90);
        h.notifier->accept();
        QCOMPARE(h.state().secondsLeft(), 120);
        const int published = int(h.changes.size());
        // After 30 seconds 90 were left, so a countdown that survived the acceptance would have
        // run out within these 130 seconds and turned the transfer into a declined one.
        h.fixture.clock.advance(130s);
        QCOMPARE(h.state().phase(), Phase::Receiving);
        QCOMPARE(h.changes.size(), published);

        // A sender's cancel of a waiting request ends the countdown too.
        Harness cancelled;
        const QString id = cancelled.send();
        cancelled.senderCancels(id);
        QCOMPARE(cancelled.state().phase(), Phase::Done);
        // Copied before the clock moves on, so that a countdown still running would show up as a
        // difference.
        const WinReceiveState ended = cancelled.state();
        cancelled.fixture.clock.advance(130s);
        QVERIFY(cancelled.state() == ended);
        QCOMPARE(noteOf(ended), int(Note::CancelledBySender));
    }

    void autoAccept_data() {
        QTest::addColumn<bool>("autoAcceptOn");
        QTest::addColumn<QString>("trustedName");
        QTest::addColumn<bool>("sameFingerprint");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("known pair, on") << true << "AMBER-FOX" << true << false << true;
        QTest::newRow("known pair, off") << false << "AMBER-FOX" << true << false << false;
        // The name is chosen by the sender, so a matching name with the fingerprint of identity A
        // stored must still ask the user.
        QTest::newRow("same name, other fingerprint") << true << "AMBER-FOX" << false << false << false;
        // The reverse holds as well: the right fingerprint under a different stored name is not a
        // match.
        QTest::newRow("other name, same fingerprint") << true << "CORAL-OWL" << true << false << false;
        // A store that fails to read counts as no match. The request is not lost; the user is
        // asked as for an unknown device.
        QTest::newRow("store cannot be read") << true << "AMBER-FOX" << true << true << false;
    }

    void autoAccept() {
        QFETCH(bool, autoAcceptOn);
        QFETCH(QString, trustedName);
        QFETCH(bool, sameFingerprint);
        QFETCH(bool, failReads);
        QFETCH(bool, accepted);

        Harness h;
        h.setAutoAccept(autoAcceptOn);
        h.trust(trustedName, sameFingerprint ? senderB() : TestIdentities::a().fingerprint);
        // Reads fail only while the request arrives. The device is stored before that, and the
        // store is readable again for the checks that follow.
        h.fixture.secrets.setFailReads(failReads);
        const QString id = h.send(kTwoFiles, QStringLiteral("AMBER-FOX"));
        h.fixture.secrets.setFailReads(false);
        QVERIFY(!id.isEmpty());

        if (accepted) {
            QCOMPARE(h.state().phase(), Phase::Receiving);
            QCOMPARE(h.state().totalBytes(), 16);
            QCOMPARE(h.state().fileCount(), 2);
            QCOMPARE(h.state().currentFileName(), QString("a.bin"));
            // The server opens a session only on acceptance, so its presence tells an accepted
            // request from one that still waits, independently of the notifier's own state.
            QVERIFY(h.fixture.server->session(id));
            QCOMPARE(h.poll(id), QByteArray("{\"status\":\"accepted\"}"));
            h.fixture.clock.advance(130s); // no countdown runs
            QCOMPARE(h.state().phase(), Phase::Receiving);
        } else {
            QCOMPARE(h.state().phase(), Phase::PendingRequest);
            QCOMPARE(h.state().secondsLeft(), 120);
            QVERIFY(!h.fixture.server->session(id));
            QCOMPARE(h.poll(id), QByteArray("{\"status\":\"pending\"}"));
        }
    }

    void rememberingTheSender() {
        Harness h;
        h.send();
        // The argument asks to remember the sender. What gets stored is the name from the request
        // together with the fingerprint of the identity that signed it.
        h.notifier->accept(true);
        QCOMPARE(h.knownDevices.getAll(), QList<KnownDevice>{KnownDevice("Sender B", senderB())});

        // The next request from that device starts at once when the user allows it.
        h.notifier->decline();
        // The decline above ended the running transfer; without it the next request would arrive
        // during receiving and be ignored.
        h.setAutoAccept(true);
        const QString id = h.send();
        QCOMPARE(h.state().phase(), Phase::Receiving);
        QCOMPARE(h.shownId(), id);

        // A sender without a proven fingerprint is never remembered.
        h.notifier->reset();
        // The request is built by hand and emitted from the server object because those posted by
        // the harness are signed. It has no fingerprint set, so there is nothing a stored device
        // could match.
        auto anonymous = std::make_shared<WinIncomingTransferRequest>();
        anonymous->transferId = QStringLiteral("00000000-0000-4000-8000-000000000001");
        anonymous->senderName = QStringLiteral("No Proof");
        anonymous->files = {TransferFileInfo{"n.bin", 3, {}, {}}};
        anonymous->senderAddress = QStringLiteral("127.0.0.1");
        Q_EMIT h.fixture.server->transferRequest(anonymous);
        QCOMPARE(h.state().phase(), Phase::PendingRequest); // auto-accept is on, but it cannot match
        h.notifier->accept(true);
        QCOMPARE(h.state().phase(), Phase::Receiving);
        // Still only "Sender B": the acceptance went through, but the wish to remember was
        // dropped.
        QCOMPARE(h.knownDevices.getAll().size(), 1);

        // Failing to remember does not hold up the acceptance.
        Harness failing;
        failing.send();
        // Set after the request has arrived, so that only the attempt to remember the sender meets
        // the failing store.
        failing.fixture.secrets.setFailWrites(true);
        failing.notifier->accept(true);
        QCOMPARE(failing.state().phase(), Phase::Receiving);
        QVERIFY(failing.knownDevices.getAll().isEmpty());
    }

    // A tree whose folder is already here asks where it goes: into that folder (the default) or beside it.
    void treeIntoOrBesideAnExistingFolder_data() {
        QTest::addColumn<bool>("into");
        QTest::addColumn<QString>("arrivesIn");
        QTest::newRow("into") << true << "Trip";
        QTest::newRow("beside") << false << "Trip (2)";
    }
    void treeIntoOrBesideAnExistingFolder() {
        QFETCH(bool, into);
        QFETCH(QString, arrivesIn);
        Harness h;
        // The folder has to exist before the request is sent, since the state names it as already
        // existing as soon as the request is shown.
        QVERIFY(QDir().mkpath(h.fixture.saveFolder() + "/Trip"));
        const QByteArray content = "sea";
        Json file = {{"name", "a.txt"},
                     {"size", content.size()},
                     {"sha256", QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()},
                     {"path", "Trip/a.txt"}};
        Json body = {{"senderName", "Sender B"},
                     {"features", Json::array({"folders"})},
                     {"files", Json::array({file})},
                     {"folders", Json::array({"Trip"})}};
        const auto admitted = h.sender.request("POST", "/transfer/request", h.fixture.signedBody(body));
        QVERIFY(admitted && admitted->status == 200);
        const QString id = QString::fromStdString(Json::parse(admitted->body.toStdString())["transferId"]);
        QCOMPARE(h.state().existingFolders(), QStringList{"Trip"});
        QVERIFY(h.state().intoExisting());
        // The choice has to be made while the request waits, before accept() settles where the
        // tree goes.
        h.notifier->setIntoExisting(into);
        QCOMPARE(h.state().intoExisting(), into);
        h.notifier->accept();
        QByteArray decision = h.poll(id);
        // The answer may say "checking" for a while after the acceptance. This waits in real time,
        // at most 200 rounds of 20 ms or 4 seconds, and qWait keeps the event loop running so the
        // work can finish.
        for (int i = 0; i < 200 && decision.contains("checking"); ++i) {
            QTest::qWait(20);
            decision = h.poll(id);
        }
        QCOMPARE(decision, QByteArray(R"({"status":"accepted","present":[]})"));
        // The slash is encoded as %2F, so the relative path stays a single segment of the URL.
        QVERIFY(h.fixture.upload(h.sender, id, QUrl::toPercentEncoding("Trip/a.txt"), content)->status == 200);
        // Into the folder gives "Trip/a.txt"; beside it, the new folder is numbered and the file
        // ends up in "Trip (2)/a.txt".
        QVERIFY(QFile::exists(h.fixture.saveFolder() + "/" + arrivesIn + "/a.txt"));
    }

    void noRoomForAnotherSession() {
        Harness h;
        h.notifier.reset(); // the sessions below are opened by someone else
        // Held by four other senders, each with its share.
        std::vector<TestIdentities::Identity> keys;
        std::vector<std::unique_ptr<TestHttpsClient>> others;
        for (int i = 0; i < ServerLimits::kMaxSessions; ++i) {
            if (i % ServerLimits::kMaxSessionsPerSender == 0) {
                keys.push_back(TestIdentities::generate());
                others.push_back(
                    std::make_unique<TestHttpsClient>(h.fixture.port(), QStringLiteral("127.0.0.%1").arg(10 + i)));
            }
            // The key is looked up again for each session, because the vector may move its
            // elements when it grows.
            QVERIFY(h.fixture.openSession(*others.back(), {{"s.bin", "x", true}}, &keys.back()));
        }
        // The new notifier starts idle although the server is full: sessions opened without it are
        // not taken over.
        h.createNotifier();
        QCOMPARE(h.state().phase(), Phase::Idle);
        const QString id = h.send();
        // The request could still be shown, as the limit concerns open sessions. Only the
        // acceptance fails, and it ends the transfer with its own note while the sender is told it
        // was declined.
        h.notifier->accept();
        QCOMPARE(h.state().phase(), Phase::Done);
        QCOMPARE(noteOf(h.state()), int(Note::TooManyTransfers));
        QCOMPARE(h.state().totalBytes(), 16);
        QCOMPARE(h.state().fileCount(), 2);
        QVERIFY(!h.state().succeeded());
        QCOMPARE(h.poll(id), QByteArray("{\"status\":\"declined\"}"));
    }

    void secondRequestWaitsUnseen() {
        Harness h;
        const QString first = h.send();
        h.fixture.clock.advance(5s);
        // A copy taken five seconds into the countdown, so the comparison also shows that a second
        // request does not restart it.
        const WinReceiveState shown = h.state();
        const QString second = h.send();
        QVERIFY(!second.isEmpty());
        QVERIFY(h.state() == shown);
        QCOMPARE(h.shownId(), first);
        QCOMPARE(h.poll(second), QByteArray("{\"status\":\"pending\"}"));

        // Nor is it offered later: it stays pending at the server until its sender gives up.
        h.notifier->decline();
        h.notifier->reset();
        QCOMPARE(h.state().phase(), Phase::Idle);
        // Neither declining the first request nor the reset answers the second one on the user's
        // behalf.
        QCOMPARE(h.poll(second), QByteArray("{\"status\":\"pending\"}"));
    }

    // Unwatched, the holder leaves requests to others; the first watch offers the one waiting.
    void requestWaitingBeforeWatchIsOffered() {
        Harness h;
        h.notifier->unwatch();
        const QString id = h.send();
        // Five seconds pass unwatched and do not count: after watch() the countdown starts at 120,
        // so one more second leaves 119 and not 114.
        h.fixture.clock.advance(5s);
        QCOMPARE(h.state().phase(), Phase::Idle);
        QCOMPARE(h.poll(id), QByteArray("{\"status\":\"pending\"}"));
        h.notifier->watch();
        QCOMPARE(h.state().phase(), Phase::PendingRequest);
        QCOMPARE(h.shownId(), id);
        h.fixture.clock.advance(1s);
        QCOMPARE(h.state().secondsLeft(), 119);
    }

    void disposedHolderIgnoresEverything() {
        Harness h;
        const QString id = h.send();
        h.notifier->dispose();
        // Taken after dispose(), with the request still pending. The countdown, a new request and
        // the sender's cancel would each have changed this state before.
        const WinReceiveState before = h.state();
        h.fixture.clock.advance(130s); // no countdown
        QVERIFY(!h.send().isEmpty());
        h.senderCancels(id);
        QVERIFY(h.state() == before);
        // The single change is the arrival of the first request.
        QCOMPARE(h.changes.size(), 1);
    }

    void progressAndSpeedOfARealUpload() {
        Harness h;
        const QByteArray big(2 * 1024 * 1024, 'z');
        const QList<FileSpec> files{{"big.bin", big}, {"small.bin", "tail"}};
        const QString id = h.send(files);
        h.notifier->accept();
        // Speed is measured on the fixture's clock, which stands still during the upload. These
        // two seconds are what makes 2 MiB come out as exactly 1.0.
        h.fixture.clock.advance(2s);
        QVERIFY(h.upload(id, files[0]));

        QCOMPARE(h.state().phase(), Phase::Receiving);
        QCOMPARE(h.state().bytesReceived(), big.size());
        // The second file, "tail", adds the 4 bytes.
        QCOMPARE(h.state().totalBytes(), big.size() + 4);
        QCOMPARE(h.state().progress(), double(big.size()) / double(big.size() + 4));
        QCOMPARE(h.state().speedMBps(), 1.0); // 2 MiB in 2 s
        QCOMPARE(h.state().fileCount(), 2);
        QCOMPARE(h.state().currentFileName(), QString("big.bin"));

        // After the user cancels, the pipeline's late events change nothing.
        h.notifier->cancel();
        const WinReceiveState cancelled = h.state();
        QCOMPARE(noteOf(cancelled), int(Note::Cancelled));
        QCOMPARE(cancelled.bytesReceived(), big.size());
        // Cancelling ends the transfer at the server as well, so the second file is refused.
        QVERIFY(!h.upload(id, files[1]));
        // Reports the transfer as fully received after the cancel, the strongest late event for
        // the state to ignore. The bytes counted up to the cancel stay as they were.
        Q_EMIT h.fixture.server->receiveProgress(
            ReceiveProgress{id, big.size() + 4, big.size() + 4, 1, 2, "small.bin"});
        QVERIFY(h.state() == cancelled);
        QCOMPARE(h.fixture.saveFolderEntries(), QStringList()); // rolled back
    }

    void completionNotes_data() {
        QTest::addColumn<QList<FileSpec>>("files");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<Note>("note");

        // Only this one is declared as text/plain; the others have an image type and the default
        // binary type.
        const FileSpec text{"note.txt", "hello", "text/plain"};
        const FileSpec image{"cat.png", "png bytes", "image/png"};
        const FileSpec other{"data.bin", "0123456789"};
        QTest::newRow("one text") << QList<FileSpec>{text} << false << Note::TextReceived;
        QTest::newRow("one file") << QList<FileSpec>{image} << false << Note::FileReceived;
        // Text among several files gets no note of its own; the plural note covers them together.
        QTest::newRow("three files") << QList<FileSpec>{image, other, text} << false << Note::FilesReceived;
        QTest::newRow("folder") << QList<FileSpec>{image, other} << true << Note::FolderReceived;
        QTest::newRow("folder with one file") << QList<FileSpec>{image} << true << Note::FolderReceived;
        // A single text wins over the folder, whereas a single file of another type sent as a
        // folder is still announced as a folder.
        QTest::newRow("folder with one text") << QList<FileSpec>{text} << true << Note::TextReceived;
    }

    void completionNotes() {
        QFETCH(QList<FileSpec>, files);
        QFETCH(bool, folder);
        QFETCH(Note, note);

        Harness h;
        const QString id = h.send(files, QStringLiteral("Sender B"), folder ? "folder" : nullptr);
        QCOMPARE(h.state().isFolder(), folder);
        // Time spent waiting for the answer. It must not show up in the elapsed time, which counts
        // the five seconds after accept() and so comes to 5000 ms.
        h.fixture.clock.advance(3s);
        h.notifier->accept();
        h.fixture.clock.advance(5s);
        qint64 total = 0;
        // The files go up in the order of the request, and the last upload completes the transfer;
        // no further call is needed.
        for (const FileSpec& file : files) {
            QVERIFY(h.upload(id, file));
            total += file.content.size();
        }

        const WinReceiveState& done = h.state();
        QCOMPARE(done.phase(), Phase::Done);
        QCOMPARE(noteOf(done), int(note));
        QVERIFY(done.succeeded());
        QCOMPARE(done.progress(), 1.0);
        QCOMPARE(done.bytesReceived(), total);
        QCOMPARE(done.totalBytes(), total);
        // The speed drops back to zero at the end and does not keep the last measured value.
        QCOMPARE(done.speedMBps(), 0.0);
        QCOMPARE(done.fileCount(), int(files.size()));
        // The index counts from zero, so three files end at 2, and the last file's name remains on
        // display.
        QCOMPARE(done.fileIndex(), int(files.size()) - 1);
        QCOMPARE(done.currentFileName(), files.last().name);
        QCOMPARE(qint64(done.elapsed().count()), qint64(5000)); // from acceptance, not from arrival
        QCOMPARE(done.isFolder(), folder);
        QVERIFY(done.savedPath());
        // The saved path points to the first file of the request even when several arrived or they
        // were sent as a folder.
        QCOMPARE(QFileInfo(*done.savedPath()).fileName(), files.first().name);
        QCOMPARE(QFileInfo(*done.savedPath()).dir().absolutePath(), QDir(h.fixture.saveFolder()).absolutePath());
        QVERIFY(QFileInfo::exists(*done.savedPath()));
    }

    void stateValue() {
        const WinReceiveState initial;
        QCOMPARE(initial.phase(), Phase::Idle);
        QVERIFY(!initial.request());
        // The count is 1 and not 0 before any request, the same value that is shown while a
        // request waits for its answer.
        QCOMPARE(initial.fileCount(), 1);
        QCOMPARE(initial.secondsLeft(), 120);
        QVERIFY(!initial.note());
        QVERIFY(!initial.savedPath());
        // Without a note there is still a message: the key for a transfer that did not finish.
        QCOMPARE(initial.noteMessageKey(), QString("wtDidNotFinish"));

        // copyWith() returns a new state with another number of seconds and leaves the original
        // alone, so setting 120 again gives a value equal to the initial one.
        const WinReceiveState later = initial.copyWith(42);
        QCOMPARE(later.secondsLeft(), 42);
        QCOMPARE(initial.secondsLeft(), 120);
        QVERIFY(!(later == initial));
        QVERIFY(later.copyWith(120) == initial);

        // The state holds a copy of the request: equal copies are equal states, and answering the request
        // changes nothing in a state already taken.
        WinIncomingTransferRequest request;
        request.transferId = QStringLiteral("t-1");
        request.files = {{QStringLiteral("a.txt"), 3, std::nullopt, std::nullopt}};
        WinReceiveState::Fields a;
        a.request = IncomingRequestInfo::of(request);
        const WinReceiveState taken(a);
        // Answered after the state was taken. The copy made from the request afterwards must still
        // equal the earlier one, so the answer is not part of the compared data.
        request.accept();
        WinReceiveState::Fields again;
        again.request = IncomingRequestInfo::of(request);
        QVERIFY(taken == WinReceiveState(again));
        QCOMPARE(taken.request()->totalSize(), 3);
        // Copying the fields copies the request in them as well. Changing the identifier in b
        // therefore leaves the state already taken untouched, and the two differ.
        WinReceiveState::Fields b = a;
        b.request->transferId = QStringLiteral("t-2");
        QVERIFY(!(taken == WinReceiveState(b)));

        QCOMPARE(winReceiveNoteMessageKey(Note::Declined), QString("wtYouDeclined"));
        QCOMPARE(winReceiveNoteMessageKey(Note::Cancelled), QString("transferCancelled"));
    }
};

// The tests need an event loop for the server and its signals but no user interface, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestReceiveState)
#include "tst_receivestate.moc"
