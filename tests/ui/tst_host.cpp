#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// The real `lumadrop` as a user starts it, on the private X display of desktop-session.
class TestHost : public QObject {
    Q_OBJECT

    QString _app;
    QString _trace;

    static QString visibleWindow() {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^Lumadrop$"});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
    }
    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start("xdotool", arguments);
        QVERIFY(tool.waitForFinished(5000));
    }
    QStringList traceLabels() const {
        QFile file(_trace);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList labels;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int at = line.indexOf("ms ");
            if (at > 0)
                labels << QString::fromUtf8(line.mid(at + 3));
        }
        return labels;
    }
    void startApp(QProcess& app, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMADROP_STARTUP_TRACE", "1");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(_app, arguments);
        QVERIFY(app.waitForStarted());
    }
    static void stopApp(QProcess& app) {
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("LUMADROP_DESKTOP_TMP"))
            QFAIL("run through tst_host.run (needs its X display and D-Bus session)");
        _app = QDir(qEnvironmentVariable("LUMADROP_BINARY_DIR")).filePath("src/lumadrop");
        QVERIFY2(QFile::exists(_app), qPrintable(_app));
        _trace = QDir(qEnvironmentVariable("TEMP")).filePath("lumadrop_startup.txt");
    }

    void init() { QFile::remove(_trace); }

    void normalStartRevealsTheWindowInOrder() {
        QProcess app;
        startApp(app, {});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        QVERIFY(!visibleWindow().isEmpty());
        const QStringList labels = traceLabels();
        QCOMPARE(labels.first(), QStringLiteral("container"));
        const auto at = [&](const char* label) { return labels.indexOf(QString::fromLatin1(label)); };
        for (const char* setUp : {"fonts", "sounds", "notifications", "tls"})
            QVERIFY2(at(setUp) > 0 && at(setUp) < at("runApp"), setUp);
        QVERIFY(at("runApp") < at("first frame"));
        QVERIFY(at("first frame") < at("shown"));
        stopApp(app);
    }

    void secondStartExitsZeroAndRestoresTheMinimisedFirst() {
        QProcess first;
        startApp(first, {});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        const QString window = visibleWindow();
        QVERIFY(!window.isEmpty());
        xdotool({"windowminimize", "--sync", window});
        QTRY_VERIFY(visibleWindow().isEmpty());

        QProcess second;
        second.start(_app, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindow(), window, 10000);
        QCOMPARE(first.state(), QProcess::Running);
        stopApp(first);
    }

    void startupFlagKeepsTheWindowHiddenUntilAskedFor() {
        QProcess app;
        startApp(app, {"--startup"});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("runApp"), 20000);
        // Past the host's 10 s show timer, which "--startup" does not start.
        QTest::qWait(11000);
        QVERIFY(visibleWindow().isEmpty());
        QVERIFY(!traceLabels().contains("first frame"));

        QProcess again;
        again.start(_app, {});
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow().isEmpty(), 10000);
        stopApp(app);
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
