/*
 * Runs the built lumadrop-cli as a child process and checks what a user or script would see: exit
 * codes, output, JSON events and the files left behind. For receiving, the test plays the sender
 * with an HTTPS client and a signed request. For sending, a scripted server in the test process
 * plays the other device. The tests work on temporary profiles of their own, so no identity or
 * setting passes from one to the next. Events are consumed as they are read, so they must be
 * awaited in the order the program writes them.
 */
#include "ScriptedHttpsServer.h"
#include "TestHttpsClient.h"
#include "TestIdentities.h"
#include "core/SystemClock.h"
#include "protocol/LocalTransferAuth.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;

namespace {

// The variable must name the build folder. If it is unset, the path becomes /src/lumadrop-cli and
// the processes do not start.
QString cliPath() { return qEnvironmentVariable("LUMADROP_BINARY_DIR") + "/src/lumadrop-cli"; }

// A lumadrop-cli process whose JSON events the test reads line by line.
class CliProcess {
public:
    // Does not wait for the start. A program that cannot run shows up as an event that never
    // comes.
    explicit CliProcess(const QStringList& arguments) {
        process.setProgram(cliPath());
        process.setArguments(arguments);
        process.start();
    }
    // A failed check leaves the test function early, so this is what stops a receiver that is
    // still running: politely first, and by force after 5 seconds.
    ~CliProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }

    // The next event of this kind (earlier events of other kinds are skipped).
    Json waitFor(const std::string& kind, int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // Lines that are already buffered are read before waiting for more, and only whole
            // lines are taken.
            while (process.canReadLine()) {
                const QByteArray line = process.readLine();
                // With exceptions turned off, a line that is not JSON gives a discarded value,
                // which is skipped below.
                const Json event = Json::parse(line.toStdString(), nullptr, false);
                if (!event.is_discarded() && event.value("event", std::string()) == kind)
                    return event;
            }
            // Short waits let the deadline be checked about ten times a second while nothing
            // arrives.
            process.waitForReadyRead(100);
        }
        return Json();
    }

    QProcess process;
};

// Builds the request body for one file, signed by identity B for this receiver. Size and digest
// come from the content itself, so a later upload of the same bytes matches what was declared.
QByteArray signedRequest(const QString& receiverFingerprint, const QByteArray& content, const char* name) {
    Json file = {{"name", name},
                 {"size", content.size()},
                 {"type", "text/plain"},
                 {"sha256", QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()}};
    Json request = {{"files", Json::array({file})}, {"senderColor", 1}, {"senderName", "Test sender"}};
    // The real time is used because the receiver is a separate process, which cannot share a test
    // clock.
    SystemClock clock;
    const TestIdentities::Identity& b = TestIdentities::b();
    // Signed before "auth" exists, so the fields to be covered have to be in the request by now.
    request["auth"] =
        LocalTransferAuth::createProof(receiverFingerprint, request, b.certificatePem, b.privateKeyPem, clock).value();
    return QByteArray::fromStdString(request.dump());
}

// A peer with identity A whose every answer the test writes, and the link that leads to it.
struct ScriptedPeer {
    // The answer is copied into the handler and returned for whatever is asked, whichever the path
    // or method.
    explicit ScriptedPeer(QByteArray answer)
        : server(configuration(), [answer](const ScriptedHttpsServer::Request&) { return answer; }) {}
    // Static, because it is called while the server member is still being built.
    static QSslConfiguration configuration() {
        const TestIdentities::Identity& a = TestIdentities::a();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(a.certificatePem.toUtf8()));
        configuration.setPrivateKey(QSslKey(a.privateKeyPem.toUtf8(), QSsl::Rsa));
        // The peer does not ask the connecting side for a certificate at the TLS level.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }
    QString link() const {
        // The link carries the fingerprint without its colons: 95 characters become 64 hex digits.
        return QStringLiteral("lumadrop://peer?v=1&n=Peer&c=0&p=%1&o=linux&f=%2&a=127.0.0.1")
            .arg(server.port())
            .arg(QString(TestIdentities::a().fingerprint).remove(QLatin1Char(':')));
    }
    ScriptedHttpsServer server;
};

// Runs the command line to its end while this process keeps answering as a peer.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Waits in short steps that run the event loop, because the scripted peer lives in this same
// process and could not answer during a blocking wait. After 30 seconds the program is killed, so
// a hang ends as a failed check.
CliRun runWhileServing(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES take precedence over LANG. With them gone, LANG decides, and the
    // English texts compared by the tests do not depend on the machine's language.
    environment.remove("LC_ALL");
    environment.remove("LC_MESSAGES");
    environment.insert("LANG", "en_US.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(cliPath(), arguments);
    QDeadlineTimer deadline(30000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (process.state() != QProcess::NotRunning)
        process.kill();
    process.waitForFinished(5000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identityIsStableAcrossRuns() {
        QTemporaryDir profile;
        QProcess first;
        first.start(cliPath(), {"--config", profile.path(), "identity", "--json"});
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        const Json one = Json::parse(first.readAllStandardOutput().toStdString());
        // 32 bytes as hex pairs with a separator between them: 64 digits and 31 separators make 95
        // characters.
        QCOMPARE(one["fingerprint"].get<std::string>().size(), 95u);
        const std::string store = one["secretStore"];
        // Which of the two is used depends on the machine, so either is accepted.
        QVERIFY(store == "os-keyring" || store == "user-key-file");
        QProcess second;
        second.start(cliPath(), {"--config", profile.path(), "identity", "--json"});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(Json::parse(second.readAllStandardOutput().toStdString())["fingerprint"], one["fingerprint"]);
    }

    // Processes started together on a new profile (the app at login and a command in a terminal, say)
    // wait for each other while it is set up, and all end with the one identity that was made.
    void processesStartedTogetherShareOneIdentity_data() {
        QTest::addColumn<int>("processes");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("10") << 10;
    }
    void processesStartedTogetherShareOneIdentity() {
        QFETCH(int, processes);
        QTemporaryDir parent;
        const QString profile = parent.filePath("new/profile"); // not there yet: the folder is raced for too
        std::vector<std::unique_ptr<QProcess>> started;
        // All are started before any is waited for, so that their first steps overlap.
        for (int i = 0; i < processes; ++i) {
            started.push_back(std::make_unique<QProcess>());
            started.back()->start(cliPath(), {"--config", profile, "identity", "--json"});
        }
        QSet<QByteArray> identities;
        for (const auto& process : started) {
            QVERIFY(process->waitForFinished(60000));
            // Read before the exit code is checked, so that a failure shows what the program said.
            const QByteArray errors = process->readAllStandardError();
            QVERIFY2(process->exitCode() == 0, errors.constData());
            const Json identity = Json::parse(process->readAllStandardOutput().toStdString());
            QCOMPARE(identity["fingerprint"].get<std::string>().size(), 95u);
            // Fingerprint, name and colour are joined into one text for each process. A set keeps
            // equal texts once, so a size of 1 means that all of them agree.
            identities.insert(
                QByteArray::fromStdString(Json{identity["fingerprint"], identity["name"], identity["color"]}.dump()));
        }
        QCOMPARE(identities.size(), 1);
        // One more run, after the others have ended, shows that the identity they printed is also
        // the one that was stored.
        const Json again = [&] {
            QProcess later;
            later.start(cliPath(), {"--config", profile, "identity", "--json"});
            later.waitForFinished(30000);
            const Json identity = Json::parse(later.readAllStandardOutput().toStdString());
            return Json{identity["fingerprint"], identity["name"], identity["color"]};
        }();
        QCOMPARE(QByteArray::fromStdString(again.dump()), *identities.begin());
    }

    void badInputIsOneClearLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"fly"};
        QTest::newRow("unknown option") << QStringList{"receive", "--fast"};
        // The highest port number is 65535.
        QTest::newRow("bad port") << QStringList{"--port", "70000", "identity"};
        QTest::newRow("send nowhere") << QStringList{"send", "/etc/hostname"};
        QTest::newRow("send nothing") << QStringList{"send", "--to", "Kitchen"};
        QTest::newRow("send missing file") << QStringList{"send", "--to", "Kitchen", "/no/such/file"};
        // The link has a version and a name, but no port, fingerprint or address.
        QTest::newRow("send malformed link") << QStringList{"send", "--to", "lumadrop://peer?v=1&n=x", "/etc/hostname"};
        // Joining 21 times "--to" with " x " and splitting at the spaces gives "--to x --to x …
        // --to". The last "x" completes the 21st pair.
        QTest::newRow("send to 21 devices") << (QStringList{"send", "/etc/hostname"} +
                                                QStringList(21, "--to").join(" x ").split(" ") + QStringList{"x"});
    }

    void badInputIsOneClearLine() {
        QFETCH(QStringList, arguments);
        QTemporaryDir profile;
        QProcess process;
        process.start(cliPath(), QStringList{"--config", profile.path()} + arguments);
        QVERIFY(process.waitForFinished(10000));
        // A command line that is refused ends with 2. A send that reached the point of trying a
        // device and failed ends with 1, as the tests below show.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(!process.readAllStandardError().isEmpty());
        QVERIFY(QDir(profile.path()).isEmpty()); // nothing was created for a refused command line
    }

    // Targets that cannot be used end the send with a clear line (unknown name) or a failed device
    // (nobody listening at the link's address), never with success.
    void sendToMissingDevices() {
        QTemporaryDir profile;
        QProcess unknown;
        // The search for a device of this name is kept to half a second, since none is expected to
        // answer.
        unknown.start(cliPath(),
                      {"--config", profile.path(), "send", "--wait", "0.5", "--to", "Nobody Here", "/etc/hostname"});
        QVERIFY(unknown.waitForFinished(20000));
        QCOMPARE(unknown.exitCode(), 2);
        QVERIFY(unknown.readAllStandardError().contains("Nobody Here"));

        // The link is well formed, with 64 hex digits as its fingerprint, so it passes the parser
        // and the failure comes from connecting to the port.
        const QString link = "lumadrop://peer?v=1&n=Gone&c=0&p=9&o=linux&f=" + QString(64, 'A') + "&a=127.0.0.1";
        CliProcess unreachable({"--config", profile.path(), "send", "--json", "--to", link, "/etc/hostname"});
        const Json outcome = unreachable.waitFor("outcome", 30000);
        QCOMPARE(outcome.value("failure", std::string()), std::string("notReachable"));
        QVERIFY(unreachable.process.waitForFinished(10000));
        QCOMPARE(unreachable.process.exitCode(), 1);
    }

    // A failure too vague for its own advice shows what the device said; a basket beyond the protocol's
    // limits is refused before anyone is asked.
    void sendFailuresSayWhatHappened() {
        QTemporaryDir profile;
        ScriptedPeer peer(ScriptedHttpsServer::json(401, "{\"error\":\"unauthorized\"}"));
        const CliRun refused =
            runWhileServing({"--config", profile.path(), "send", "--to", peer.link(), "/etc/hostname"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.out.contains("Peer: Couldn\u2019t connect. Is Lumadrop open on the other device? (Device "
                                      "returned error (401).)"),
                 refused.out.constData());
        // The refusal was taken as final: the request was sent once and not repeated.
        QCOMPARE(peer.server.countPathPrefix("/transfer/request"), 1);

        QTemporaryDir folder;
        QStringList files;
        // One more file than the limit of 1024, so the message can be checked with both numbers.
        for (int i = 0; i < 1025; ++i) {
            files << folder.filePath(QStringLiteral("f%1.txt").arg(i));
            // The temporary object creates an empty file and closes it again at the end of the
            // statement.
            QFile(files.last()).open(QIODevice::WriteOnly);
        }
        // The "--" ends the options, so what follows is read as files only.
        const CliRun tooMany =
            runWhileServing(QStringList{"--config", profile.path(), "send", "--to", peer.link(), "--"} + files);
        QCOMPARE(tooMany.exitCode, 2);
        QVERIFY2(tooMany.err.contains("Too many files to send at once (1025; the limit is 1024)."),
                 tooMany.err.constData());
        // As a folder they could go to a device that takes folders; this one does not, and is not asked.
        const CliRun folderTooLong =
            runWhileServing({"--config", profile.path(), "send", "--to", peer.link(), folder.path()});
        // A single folder is a valid command line, so this is the failure of one device, 1, and
        // not a refused command, 2.
        QCOMPARE(folderTooLong.exitCode, 1);
        QVERIFY2(folderTooLong.out.contains("takes no folders"), folderTooLong.out.constData());
        QCOMPARE(peer.server.connections(), 1); // only the first run's
    }

    void askPromptsAndAnswerYesReceives() {
        QTemporaryDir profile;
        QTemporaryDir inbox;
        // Port 0 lets the system pick a free one, so test runs do not collide. The real port and
        // the fingerprint to sign for are read from the "listening" event.
        CliProcess receiver(
            {"--config", profile.path(), "--port", "0", "receive", "--ask", "--json", "--save-dir", inbox.path()});
        const Json listening = receiver.waitFor("listening", 30000);
        QVERIFY2(!listening.is_null(), receiver.process.readAllStandardError().constData());
        const quint16 port = listening["port"].get<quint16>();
        const QString fingerprint = QString::fromStdString(listening["fingerprint"].get<std::string>());

        TestHttpsClient sender(port);
        const QByteArray content = "hello from the test";
        // The 200 only says that the request was taken in. The user's answer comes later and has
        // to be fetched from the result path.
        const auto admitted =
            sender.request("POST", "/transfer/request", signedRequest(fingerprint, content, "hello.txt"));
        QVERIFY(admitted && admitted->status == 200);
        const std::string transferId = Json::parse(admitted->body.toStdString())["transferId"];

        const Json prompt = receiver.waitFor("prompt");
        QCOMPARE(prompt["transferId"].get<std::string>(), transferId);
        QCOMPARE(prompt["senderName"], Json("Test sender"));
        // Holds only if the prompt is written as soon as the request arrives, with the full two
        // minutes left.
        QCOMPARE(prompt["secondsLeft"], Json(120));
        QCOMPARE(prompt["canRemember"], Json(true));
        // The newline belongs to the answer: it ends the line typed at the prompt.
        receiver.process.write("y\n");

        QByteArray status;
        QDeadlineTimer deadline(10000);
        // Polls every 50 ms for up to 10 seconds. The comparison after the loop checks the whole
        // body, and it is also what fails if the answer never came.
        while (!status.contains("accepted") && !deadline.hasExpired()) {
            status = sender.request("GET", "/transfer/result/" + QByteArray::fromStdString(transferId))->body;
            QTest::qWait(50);
        }
        QCOMPARE(status, QByteArray("{\"status\":\"accepted\"}"));
        const auto stored =
            sender.request("POST", "/transfer/send/" + QByteArray::fromStdString(transferId) + "/hello.txt", content);
        QCOMPARE(stored->status, 200);
        // The event is awaited before the file is opened, so the check does not run ahead of the
        // receiver finishing.
        const Json outcome = receiver.waitFor("outcome");
        QCOMPARE(outcome["succeeded"], Json(true));
        QFile file(QDir(inbox.path()).filePath("hello.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void acceptAllAndInterruptRollsBack() {
        QTemporaryDir profile;
        QTemporaryDir inbox;
        CliProcess receiver({"--config", profile.path(), "--port", "0", "receive", "--accept-all", "--json",
                             "--save-dir", inbox.path()});
        const Json listening = receiver.waitFor("listening", 30000);
        QVERIFY(!listening.is_null());
        TestHttpsClient sender(listening["port"].get<quint16>());
        const QByteArray content(100000, 'z');
        const auto admitted =
            sender.request("POST", "/transfer/request",
                           signedRequest(QString::fromStdString(listening["fingerprint"]), content, "big.bin"));
        const std::string transferId = Json::parse(admitted->body.toStdString())["transferId"];
        QVERIFY(!receiver.waitFor("accepted").is_null());
        // Half a file arrives, then the receiver is stopped: nothing may be left behind.
        sender.sendHead("POST", "/transfer/send/" + QByteArray::fromStdString(transferId) + "/big.bin", content.size());
        // Half of the 100000 bytes announced in the head are sent and the connection stays open,
        // so the receiver is still in the middle of the file.
        sender.sendRaw(content.left(50000));
        // Progress proves that bytes have arrived. Without this wait the program might be stopped
        // before it had anything to roll back.
        QVERIFY(!receiver.waitFor("progress").is_null());
        receiver.process.terminate();
        QVERIFY(receiver.process.waitForFinished(10000));
        // Being stopped is an orderly end for the receiver, not an error.
        QCOMPARE(receiver.process.exitCode(), 0);
        // Hidden entries are listed too, so a partial file whose name starts with a dot would also
        // be found.
        QCOMPARE(QDir(inbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
