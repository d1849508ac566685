/*
 * Kills a real lumadrop-cli receiver in the middle of a transfer and checks that its next start
 * clears the save folder of everything but the user's own file. Each row names a pause point: the
 * receiver stops itself there, the test sees the stop through /proc, kills the process and starts
 * a second one without a pause point. Both runs share the profile and the save folder, so what the
 * second run knows of the broken transfer can only come from disk.
 */
#include "CliEvents.h"
#include "TestHttpsClient.h"
#include "TestIdentities.h"
#include "core/SystemClock.h"
#include "protocol/LocalTransferAuth.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;

namespace {

QString cliPath() { return qEnvironmentVariable("LUMADROP_BINARY_DIR") + "/src/lumadrop-cli"; }

// A receiving lumadrop-cli that accepts everything; pauseAt names the moment it stops itself.
class Receiver {
public:
    // An empty pauseAt adds no variable, which is how the restarted receiver runs through. Port 0
    // leaves the choice of port to the system, so callers must take the real one from the
    // "listening" event.
    Receiver(const QString& profile, const QString& inbox, const QByteArray& pauseAt = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!pauseAt.isEmpty())
            environment.insert("LUMADROP_PAUSE_AT", QString::fromLatin1(pauseAt));
        process.setProcessEnvironment(environment);
        process.start(cliPath(),
                      {"--config", profile, "--port", "0", "receive", "--accept-all", "--json", "--save-dir", inbox});
    }
    // SIGKILL also ends a process that is stopped, which a polite terminate would not do until it
    // was continued.
    ~Receiver() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    Json waitFor(const std::string& kind, int timeoutMs = 30000) { return waitForCliEvent(process, kind, timeoutMs); }

    // The process stopped itself at its pause point.
    bool isStopped() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or a ')', so the
        // search runs from the end. In "71 (lumadrop-cli) T 1" the state letter is two characters
        // after the last ')', and T means stopped.
        const qsizetype end = line.lastIndexOf(')');
        return end > 0 && line.mid(end + 2, 1) == "T";
    }

    QProcess process;
};

struct File {
    QByteArray name;
    QByteArray content;
    QByteArray announced; // what the manifest's digest is made of
};

QByteArray signedRequest(const QString& receiverFingerprint, const QList<File>& files) {
    Json list = Json::array();
    for (const File& file : files) {
        list.push_back(
            {{"name", file.name.toStdString()},
             {"size", file.content.size()},
             {"sha256", QCryptographicHash::hash(file.announced, QCryptographicHash::Sha256).toHex().toStdString()}});
    }
    Json request = {{"files", list}, {"senderName", "Crash test"}};
    SystemClock clock;
    const TestIdentities::Identity& b = TestIdentities::b();
    // The right side is evaluated before request["auth"] is created, so the proof covers a request
    // that has its files and sender name but no auth entry yet.
    request["auth"] =
        LocalTransferAuth::createProof(receiverFingerprint, request, b.certificatePem, b.privateKeyPem, clock).value();
    return QByteArray::fromStdString(request.dump());
}

// Hidden and system entries count too, so a leftover under a dot name cannot slip past the final
// comparison.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(QList<File>)

class TestReceiveCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The receiver is killed (SIGKILL) at a chosen moment of a transfer; its next start leaves
    // nothing of that transfer in the save folder, and the user's own files stay.
    void killedReceiverLeavesNothingAfterRestart_data() {
        QTest::addColumn<QByteArray>("pauseAt");
        QTest::addColumn<QList<File>>("files");
        const QByteArray big(4 * 1024 * 1024, 'b');
        QTest::newRow("during the second file's body")
            << QByteArray("receiving:2") << QList<File>{{"a.txt", "one", "one"}, {"big.bin", big, big}};
        QTest::newRow("between two files")
            << QByteArray("stored:1") << QList<File>{{"a.txt", "one", "one"}, {"b.txt", "two", "two"}};
        QList<File> many;
        for (int i = 0; i < 5; ++i)
            many.append({"f" + QByteArray::number(i) + ".txt", "same", "same"});
        // "evil" and "good" are both four bytes long, so the size agrees and only the digest is
        // wrong. It comes last, when five good files are there to be rolled back.
        many.append({"bad.txt", "evil", "good"});
        QTest::newRow("during a rollback") << QByteArray("rollback:2") << many;
    }

    void killedReceiverLeavesNothingAfterRestart() {
        QFETCH(QByteArray, pauseAt);
        QFETCH(QList<File>, files);
        QTemporaryDir profile;
        QTemporaryDir inbox;
        QFile mine(QDir(inbox.path()).filePath("mine.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the user's");
        mine.close();

        auto receiver = std::make_unique<Receiver>(profile.path(), inbox.path(), pauseAt);
        const Json listening = receiver->waitFor("listening");
        QVERIFY2(!listening.is_null(), receiver->process.readAllStandardError().constData());
        TestHttpsClient sender(listening["port"].get<quint16>());
        const auto admitted =
            sender.request("POST", "/transfer/request",
                           signedRequest(QString::fromStdString(listening["fingerprint"].get<std::string>()), files));
        QVERIFY(admitted && admitted->status == 200);
        const QByteArray transferId =
            QByteArray::fromStdString(Json::parse(admitted->body.toStdString())["transferId"].get<std::string>());
        QVERIFY(!receiver->waitFor("accepted").is_null());

        // Each file goes out in parts: the receiver may stop before it answers.
        for (const File& file : files) {
            // A stopped process answers nothing, so sending it the remaining files would only run
            // into timeouts.
            if (receiver->isStopped())
                break;
            QVERIFY(sender.connectToServer());
            sender.sendHead("POST", "/transfer/send/" + transferId + "/" + file.name, file.content.size());
            sender.sendRaw(file.content);
            // Until it answers or stops (a QTRY would read the answer twice).
            QDeadlineTimer deadline(10000);
            while (!receiver->isStopped() && !sender.readResponse(200) && !deadline.hasExpired()) {
            }
        }
        // The loop above also ends on an answer or after ten seconds without failing, so this is
        // where a receiver that missed its pause point is caught.
        QTRY_VERIFY_WITH_TIMEOUT(receiver->isStopped(), 10000);
        QVERIFY(entriesOf(inbox.path()).size() > 1); // the transfer left something
        receiver->process.kill();
        QVERIFY(receiver->process.waitForFinished(5000));

        // The old process has been waited for by now, so the two never use the profile at the same
        // time. The folder is compared as soon as "listening" arrives, which means the cleanup has
        // to be finished before that event.
        receiver = std::make_unique<Receiver>(profile.path(), inbox.path());
        QVERIFY(!receiver->waitFor("listening").is_null());
        QCOMPARE(entriesOf(inbox.path()), QStringList{"mine.txt"});
    }
};

QTEST_GUILESS_MAIN(TestReceiveCrash)
#include "tst_receivecrash.moc"
