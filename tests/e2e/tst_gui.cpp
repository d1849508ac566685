#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

    // A text from one app to the other by the receiver's name; accepted with "remember", so the next
    // one is let in at once when auto-accept is on.
    void textBetweenTwoApps() {
        GuiPeer a("LUMADROP_NETNS_A");
        GuiPeer b("LUMADROP_NETNS_B");
        QVERIFY(!a.name.isEmpty() && !b.name.isEmpty());

        DRIVE(a, "press Choose what to send");
        DRIVE(a, "press Text");
        DRIVE(a, "type Message The door code is 4711.");
        DRIVE(a, "press Add Text");
        DRIVE(a, "press Search again for nearby devices");
        DRIVE(a, "pick " + b.name + ",");
        DRIVE(a, "press Send to " + b.name);

        DRIVE(b, "text " + a.name);
        DRIVE(b, "press Remember this device");
        DRIVE(b, "press Accept");
        DRIVE(b, "wait Copy text");
        DRIVE(a, "pick " + b.name + ", Sent");
        DRIVE(b, "text Received from " + a.name);
    }
};

QTEST_GUILESS_MAIN(TestGui)
#include "tst_gui.moc"
