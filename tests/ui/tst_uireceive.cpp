/*
 * Runs the real application and the command-line sender as separate processes and checks that one
 * small file gets through between them. The environment supplies the build and source folders, the
 * profile folder, the sender's network namespace and the app's address. The order matters:
 * preferences are written before the app starts, and the sender is left running while a script
 * presses Accept.
 */
#include "TempDir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// A file sent with `lumadrop-cli send` from another host lands in the app's save folder once the app's
// Accept button is pressed through the accessibility bus.
class TestUiReceive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sentFileIsReceivedThroughTheUi() {
        if (qEnvironmentVariableIsEmpty("LUMADROP_NETNS_A"))
            QFAIL("run through tst_uireceive.run (needs two network namespaces and a display)");
        const QDir build(qEnvironmentVariable("LUMADROP_BINARY_DIR"));
        const QString source = qEnvironmentVariable("LUMADROP_SOURCE_DIR");
        TempDir save;
        TempDir senderProfile;
        TempDir payload;
        QFile file(payload.file("hello.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello from the other host\n");
        file.close();

        // The app keeps its files where the fixture says.
        const QString profile = qEnvironmentVariable("LUMADROP_PROFILE_DIR");
        // mkdir fails when the folder already exists, so the profile must be new for each run.
        // Only its owner may enter it.
        QVERIFY(QDir().mkdir(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile prefs(QDir(profile).filePath("preferences.json"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(QJsonDocument(QJsonObject{{"win_save_path", save.path()}}).toJson());
        prefs.close();

        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMADROP_QT_MESSAGES", "1");
        app.setProcessEnvironment(env);
        app.start(build.filePath("src/lumadrop"), {});
        QVERIFY(app.waitForStarted());

        QProcess send;
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        // ip netns exec puts the sender in another network namespace, so its traffic reaches the
        // app as it would from a second machine.
        send.start("ip", {"netns", "exec", qEnvironmentVariable("LUMADROP_NETNS_A"), build.filePath("src/lumadrop-cli"),
                          "--config", senderProfile.path(), "send", "--to",
                          qEnvironmentVariable("LUMADROP_APP_ADDRESS"), payload.file("hello.txt")});
        QVERIFY(send.waitForStarted());

        QProcess press;
        press.setProcessChannelMode(QProcess::ForwardedChannels);
        press.start("/usr/bin/python3", {QDir(source).filePath("tests/ui/press.py"), "Accept"});
        QVERIFY(press.waitForFinished(30000));
        QCOMPARE(press.exitCode(), 0);

        // Waiting for the sender any earlier would block the test before Accept could be pressed.
        QVERIFY(send.waitForFinished(60000));
        QCOMPARE(send.exitCode(), 0);
        QFile received(QDir(save.path()).filePath("hello.txt"));
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), QByteArray("hello from the other host\n"));
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
    }
};

// The app is a child process, so the test itself needs no GUI application object.
QTEST_GUILESS_MAIN(TestUiReceive)
#include "tst_uireceive.moc"
