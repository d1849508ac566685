#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kAnswerMs = 40000;

QString binary(const char* relative) {
    return QDir(qEnvironmentVariable("LUMADROP_BINARY_DIR")).filePath(QString::fromLatin1(relative));
}

// A desktop peer in a network namespace of the run script's, driven through its accessibility tree.
class GuiPeer {
public:
    explicit GuiPeer(const char* namespaceVariable) {
        const QString source = qEnvironmentVariable("LUMADROP_SOURCE_DIR");
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start("ip", {"netns", "exec", qEnvironmentVariable(namespaceVariable),
                              QDir(source).filePath("tests/e2e/gui-peer"), binary("src/lumadrop"),
                              binary("src/lumadrop-cli")});
        if (!_process.waitForStarted() || !_waitLine())
            return;
        const QJsonObject identity = QJsonDocument::fromJson(_line).object();
        name = identity.value("name").toString();
    }
    ~GuiPeer() {
        // Whatever the test did, the app must not have reported a QML fault on the way.
        QString faults;
        if (_process.state() == QProcess::Running && run(QStringLiteral("qml-faults"), &faults) &&
            faults != QLatin1String("none"))
            QTest::qFail(qPrintable(name + " reported QML faults: " + faults), __FILE__, __LINE__);
        _process.closeWriteChannel();
        if (!_process.waitForFinished(10000))
            _process.kill();
        _process.waitForFinished();
    }

    // Sends one command to the driver; its answer without "ok ", or a failure naming what was on screen.
    bool run(const QString& command, QString* value = nullptr) {
        _process.write((command + u'\n').toUtf8());
        if (!_waitLine()) {
            _failure = command + ": no answer";
            return false;
        }
        const QString answer = QString::fromUtf8(_line);
        if (answer.startsWith("ok")) {
            if (value)
                *value = answer.mid(3);
            return true;
        }
        _failure = command + ": " + answer;
        _process.write("names\n");
        if (_waitLine())
            _failure += "\non screen: " + QString::fromUtf8(_line);
        return false;
    }
    QString failure() const { return _failure; }

    QString name;

private:
    bool _waitLine() {
        QElapsedTimer timer;
        timer.start();
        while (!_process.canReadLine()) {
            if (timer.elapsed() > kAnswerMs || _process.state() != QProcess::Running)
                return false;
            _process.waitForReadyRead(200);
        }
        _line = _process.readLine().trimmed();
        // The identity tool writes an empty line after its JSON.
        if (_line.isEmpty())
            return _waitLine();
        return true;
    }

    QProcess _process;
    QByteArray _line;
    QString _failure;
};

#define DRIVE(peer, command) QVERIFY2((peer).run(command), qPrintable((peer).failure()))

// Puts a text into the basket the way a user does: the choice tray (or the deck's), the composer, "Add Text".
bool addText(GuiPeer& peer, const QString& text) {
    return peer.run("add text") && peer.run("type Message = " + text) && peer.run("press Add Text");
}

#define ADD_TEXT(peer, text) QVERIFY2(addText(peer, text), qPrintable((peer).failure()))

constexpr auto kSha256 = QCryptographicHash::Sha256;

// Bytes that are not all alike, so that a block out of place changes the digest.
QByteArray pattern(qsizetype size) {
    QByteArray content(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        content[i] = char((i * 131) ^ (i >> 9));
    return content;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(kSha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

// Two real desktop apps on two hosts, used only through what a screen reader sees.
class TestGui : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet("LUMADROP_NETNS_UNAVAILABLE")) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL(qPrintable(qEnvironmentVariable("LUMADROP_NETNS_UNAVAILABLE")));
            QSKIP(qPrintable(qEnvironmentVariable("LUMADROP_NETNS_UNAVAILABLE")));
        }
    }

    // A file (through the picker) and a text from one app to the other by the receiver's name; accepted
    // with "remember", so the next one is let in at once when auto-accept is on.
    void fileAndTextBetweenTwoApps() {
        GuiPeer a("LUMADROP_NETNS_A");
        GuiPeer b("LUMADROP_NETNS_B");
        QVERIFY(!a.name.isEmpty() && !b.name.isEmpty());
        QTemporaryDir dir;
        const QByteArray content = pattern(2 * 1024 * 1024 + 5);
        const QString file = dir.filePath("harbour at dusk.raw");
        QVERIFY(writeFile(file, content));

        DRIVE(a, "add file " + file);
        ADD_TEXT(a, "The door code is 4711.");
        DRIVE(a, "press Search again for nearby devices");
        DRIVE(a, "pick " + b.name + ",");
        DRIVE(a, "press Send to " + b.name);

        DRIVE(b, "text " + a.name);
        DRIVE(b, "press Remember this device");
        DRIVE(b, "press Accept");
        DRIVE(b, "wait Show in folder");
        DRIVE(a, "pick " + b.name + ", Sent");
        DRIVE(b, "text Received from " + a.name);
        QString home;
        QVERIFY(b.run("env HOME", &home));
        const QDir inbox(QDir(home).filePath("Downloads/Lumadrop"));
        QCOMPARE(sha256Of(inbox.filePath("harbour at dusk.raw")), QCryptographicHash::hash(content, kSha256));
        const QStringList texts = inbox.entryList({"*.txt"}, QDir::Files);
        QCOMPARE(texts.size(), 1);
        QFile note(inbox.filePath(texts.first()));
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("The door code is 4711."));
        DRIVE(b, "press Done");

        // Auto-accept on: the remembered sender's next text is let in without a question.
        DRIVE(b, "press Open settings");
        DRIVE(b, "press Transfers");
        DRIVE(b, "pick Auto-accept from Known Devices");
        DRIVE(b, "press Back to transfer");
        DRIVE(b, "press Receive");
        DRIVE(a, "press Done");
        ADD_TEXT(a, "Second note.");
        DRIVE(a, "pick " + b.name + ",");
        DRIVE(a, "press Send to " + b.name);
        DRIVE(a, "pick " + b.name + ", Sent");
        DRIVE(b, "text Received from " + a.name);

        // Forgotten in settings, the sender is asked about again.
        DRIVE(b, "press Done");
        DRIVE(b, "press Open settings");
        DRIVE(b, "press Transfers");
        DRIVE(b, "pick Trusted devices");
        DRIVE(b, "press Remove " + a.name);
        DRIVE(b, "key Escape");
        DRIVE(b, "press Back to transfer");
        DRIVE(a, "press Done");
        ADD_TEXT(a, "Third note.");
        DRIVE(a, "pick " + b.name + ",");
        DRIVE(a, "press Send to " + b.name);
        DRIVE(b, "text " + a.name + " wants to send");
        DRIVE(b, "press Accept");
        DRIVE(b, "text Received from " + a.name);
    }

    // A declined request reads as declined on the sender; a stop on the sender ends the receiver's wait.
    void declineAndStop() {
        GuiPeer a("LUMADROP_NETNS_A");
        GuiPeer b("LUMADROP_NETNS_B");
        QVERIFY(!a.name.isEmpty() && !b.name.isEmpty());
        DRIVE(b, "press Receive");
        const auto sendText = [&](const QString& text) {
            ADD_TEXT(a, text);
            DRIVE(a, "pick " + b.name + ",");
            DRIVE(a, "press Send to " + b.name);
        };
        sendText("Not wanted.");
        DRIVE(b, "press Decline");
        DRIVE(a, "pick " + b.name + ", Declined");
        // The basket stays for another try.
        DRIVE(a, "press Done");
        DRIVE(b, "press Back to receive");
        DRIVE(a, "pick " + b.name + ",");
        DRIVE(a, "press Send to " + b.name);
        DRIVE(b, "wait Accept");
        DRIVE(a, "press Stop sending");
        DRIVE(b, "gone Accept");
    }

    // A new name reaches the other device's nearby row; with "Keep running in the tray" off, the close
    // control ends the app with status 0.
    void renameAndCloseFromSettings() {
        GuiPeer a("LUMADROP_NETNS_A");
        GuiPeer b("LUMADROP_NETNS_B");
        QVERIFY(!a.name.isEmpty() && !b.name.isEmpty());
        ADD_TEXT(a, "Hello.");
        DRIVE(a, "pick " + b.name + ",");

        DRIVE(b, "press Open settings");
        DRIVE(b, "pick Device Name");
        DRIVE(b, "type Device Name = ATTIC-ROUTER");
        DRIVE(b, "press Save");
        DRIVE(a, "pick ATTIC-ROUTER,");

        // German: the settings and the transfer page are relabelled at once.
        DRIVE(b, "pick Select Language");
        DRIVE(b, "press Deutsch");
        DRIVE(b, "wait Allgemein");
        DRIVE(b, "press Zurück zur Übertragung");
        DRIVE(b, "wait Senden");
        DRIVE(b, "press Einstellungen öffnen");

        DRIVE(b, "pick Im Infobereich weiter ausführen");
        DRIVE(b, "press Schließen");
        QString tmp;
        QVERIFY(b.run("env LUMADROP_DESKTOP_TMP", &tmp));
        QFile status(QDir(tmp).filePath("app.status"));
        QTRY_VERIFY_WITH_TIMEOUT(status.exists(), 10000);
        QVERIFY(status.open(QIODevice::ReadOnly));
        QCOMPARE(status.readAll().trimmed(), QByteArray("0"));
    }

    // The app and the command line, both ways: a text from the app, a file back from the command line.
    void appAndCommandLine() {
        GuiPeer b("LUMADROP_NETNS_B");
        QVERIFY(!b.name.isEmpty());
        QTemporaryDir dir;
        const QString cliConfig = dir.filePath("cli");
        const QString inbox = dir.filePath("inbox");
        const auto cli = [&](const QStringList& arguments) {
            return QStringList{
                       "netns",    "exec",   qEnvironmentVariable("LUMADROP_NETNS_C"), binary("src/lumadrop-cli"),
                       "--config", cliConfig} +
                   arguments;
        };
        QProcess identity;
        identity.start("ip", cli({"identity", "--json"}));
        QVERIFY(identity.waitForFinished(20000));
        const QString cliName =
            QJsonDocument::fromJson(identity.readAllStandardOutput()).object().value("name").toString();
        QVERIFY(!cliName.isEmpty());

        QProcess receiver;
        receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        receiver.start("ip", cli({"receive", "--accept-all", "--save-dir", inbox, "--json"}));
        QVERIFY(receiver.waitForStarted());
        ADD_TEXT(b, "From the app.");
        DRIVE(b, "press Search again for nearby devices");
        DRIVE(b, "pick " + cliName + ",");
        DRIVE(b, "press Send to " + cliName);
        DRIVE(b, "pick " + cliName + ", Sent");
        QString saved;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QByteArray& line : receiver.readAllStandardOutput().split('\n')) {
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    if (event.value("event") == QLatin1String("complete"))
                        saved = event.value("savedPaths").toArray().first().toString();
                }
                return !saved.isEmpty();
            }(),
            20000);
        QFile text(saved);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(text.readAll(), QByteArray("From the app."));
        receiver.terminate();
        receiver.waitForFinished(10000);
        DRIVE(b, "press Done");

        // A file from the command line, accepted in the app; its bytes arrive whole.
        const QByteArray content = pattern(3 * 1024 * 1024 + 17);
        const QString file = dir.filePath("photo.raw");
        QVERIFY(writeFile(file, content));
        QProcess sender;
        sender.setProcessChannelMode(QProcess::ForwardedChannels);
        sender.start("ip", cli({"send", "--to", b.name, "--wait", "10", file}));
        QVERIFY(sender.waitForStarted());
        DRIVE(b, "text " + cliName);
        DRIVE(b, "press Accept");
        DRIVE(b, "text Received from " + cliName);
        QVERIFY(sender.waitForFinished(30000));
        QCOMPARE(sender.exitCode(), 0);
        QString home;
        QVERIFY(b.run("env HOME", &home));
        QCOMPARE(sha256Of(QDir(home).filePath("Downloads/Lumadrop/photo.raw")),
                 QCryptographicHash::hash(content, kSha256));
    }
};

QTEST_GUILESS_MAIN(TestGui)
#include "tst_gui.moc"
