/*
 * Drives the built `lumadrop` binary as a separate process and judges it from outside: windows
 * through xdotool and xprop, start-up progress through a trace file, tray and notifications
 * through the logs of mock D-Bus services. initTestCase finds the binary and the trace path, and
 * init deletes the trace so that labels read in a test come from its own launches. Effects arrive
 * from other processes, so tests poll for them with a time limit before they assert. The tests
 * share one display, session bus and trace file, so an app or mock must be gone before the next
 * test begins.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The real `lumadrop` as a user starts it, on the private X display of desktop-session.
class TestHost : public QObject {
    Q_OBJECT

    QString _app;
    QString _trace;

    // Gives the window id as text, or an empty string when nothing matches. A minimised window
    // does not count as visible, so tests read an empty result as "minimised, hidden or gone".
    static QString visibleWindow() {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^Lumadrop$"});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
    }
    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start("xdotool", arguments);
        // A failure here marks the test as failed but returns only from this helper; the caller
        // carries on.
        QVERIFY(tool.waitForFinished(5000));
    }
    // Reads the whole file anew on each call, so it can be polled while the app still writes. A
    // file not there yet gives an empty list.
    QStringList traceLabels() const {
        QFile file(_trace);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList labels;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The label is what follows the first "ms ". In "152 ms shown" it is found at 4, so
            // the label starts at 7: "shown". Lines without it are skipped.
            const int at = line.indexOf("ms ");
            if (at > 0)
                labels << QString::fromUtf8(line.mid(at + 3));
        }
        return labels;
    }
    // profile: another profile folder than the session's (its tray explanation not yet shown).
    void startApp(QProcess& app, const QStringList& arguments, const QString& profile = {}) {
        // The set replaces the inherited environment as a whole, so it starts from the test's own;
        // otherwise the app would lose its display and session bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMADROP_STARTUP_TRACE", "1");
        if (!profile.isEmpty())
            env.insert("LUMADROP_PROFILE_DIR", profile);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(_app, arguments);
        QVERIFY(app.waitForStarted());
    }
    // Asks the app to end and kills it only after ten seconds, so that a hanging app cannot reach
    // into the next test.
    static void stopApp(QProcess& app) {
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
    }

    // A mock D-Bus service (python3-dbusmock) that logs the calls it gets.
    struct MockService {
        // The mock lives exactly as long as this object; destroying it takes the service off the
        // bus.
        QProcess process;
        QString log;
        MockService(const QString& name, const QStringList& arguments) {
            // The log is named after the mock, so two that run at once need different names. An
            // old log is removed, or a registration from an earlier test would be taken for a new
            // one.
            log = QDir(qEnvironmentVariable("TEMP")).filePath(name + ".log");
            QFile::remove(log);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Returns before the service has its name on the bus; callers that depend on it must
            // poll.
            process.start("/usr/bin/python3",
                          QStringList{"-m", "dbusmock", "--session"} + arguments + QStringList{"-l", log});
        }
        ~MockService() {
            process.terminate();
            // Waits for the exit so that the bus name is free again: withoutATrayClosingQuits
            // starts by checking that no watcher is left.
            process.waitForFinished(5000);
        }
        QString logged() const {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };
    // Returns the reply as gdbus prints it. A failed call prints nothing to standard output, so
    // callers see an empty string and the error goes to the test's own output.
    static QString gdbus(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start("gdbus", QStringList{"call", "--session"} + arguments);
        tool.waitForFinished(5000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // The watcher of a desktop with a tray (python3-dbusmock with our template): complete as its name appears.
    static QStringList trayWatcher() {
        return {"--template",
                QDir(qEnvironmentVariable("LUMADROP_SOURCE_DIR")).filePath("tests/ui/statusnotifierwatcher.py")};
    }
    // The argument of the first logged registration, empty until there is one. Tests use it as the
    // bus name to reach the item's menu, so a logged ":1.42" is returned without its quotes.
    static QString registeredItem(const MockService& watcher) {
        static const QRegularExpression registered(QStringLiteral("RegisterStatusNotifierItem \"([^\"]+)\""));
        return registered.match(watcher.logged()).captured(1);
    }
    // Presses the push button of that name in the app, through the accessibility bus.
    static bool press(const QString& name) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start("/usr/bin/python3",
                   {QDir(qEnvironmentVariable("LUMADROP_SOURCE_DIR")).filePath("tests/ui/press.py"), name});
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }
    // The main window is minimised (in the taskbar), not hidden (withdrawn) nor shown.
    static bool windowMinimised() {
        // Searches without --onlyvisible, since a minimised window would be left out. That also
        // finds withdrawn windows, so WM_STATE decides for each id, and one iconic window is
        // enough.
        QProcess search;
        search.start("xdotool", {"search", "--name", "^Lumadrop$"});
        search.waitForFinished(5000);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            QProcess state;
            state.start("xprop", {"-id", QString::fromLatin1(id.trimmed()), "WM_STATE"});
            state.waitForFinished(5000);
            if (state.readAllStandardOutput().contains("window state: Iconic"))
                return true;
        }
        return false;
    }
    static void closeWindow() {
        // Activation is waited for before the key is sent, so that Alt+F4 reaches this window.
        // There must be a visible window to activate.
        xdotool({"windowactivate", "--sync", visibleWindow(), "key", "--clearmodifiers", "alt+F4"});
    }

    static bool watcherOnBus() {
        // The reply prints as "(true,)" or "(false,)"; a failed call gives no text and so counts
        // as absent.
        return gdbus({"-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                      "org.freedesktop.DBus.NameHasOwner", "org.kde.StatusNotifierWatcher"})
            .contains("true");
    }
    // Clicks the tray menu's entry with this label, through the menu the tray item exports.
    static bool clickTrayEntry(const QString& item, const QString& label) {
        // Asks for the whole menu, from the root entry 0 down to any depth (-1). The "--" keeps
        // gdbus from reading -1 as an option.
        const QString layout =
            gdbus({"-d", item, "-o", "/MenuBar", "-m", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
        // Captures the entry's id: "(7, {'enabled': <true>, 'label': <'Open Lumadrop'>" gives 7.
        // Stopping at "}" keeps the match within one entry's own properties, so a parent is not
        // taken for its child.
        const QRegularExpression entry(
            QStringLiteral("\\(([0-9]+), \\{[^}]*'label': <'%1'>").arg(QRegularExpression::escape(label)));
        const QRegularExpressionMatch match = entry.match(layout);
        if (!match.hasMatch())
            return false;
        gdbus({"-d", item, "-o", "/MenuBar", "-m", "com.canonical.dbusmenu.Event", match.captured(1), "clicked", "<0>",
               "0"});
        // True means that the entry was found and the click sent; what the click did is for the
        // caller to check.
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip all the tests, so nothing is started on the
        // wrong display.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("LUMADROP_DESKTOP_TMP"))
            QFAIL("run through tst_host.run (needs its X display and D-Bus session)");
        _app = QDir(qEnvironmentVariable("LUMADROP_BINARY_DIR")).filePath("src/lumadrop");
        QVERIFY2(QFile::exists(_app), qPrintable(_app));
        _trace = QDir(qEnvironmentVariable("TEMP")).filePath("lumadrop_startup.txt");
    }

    // A "shown" left by the previous test would end the next test's wait before its app is up.
    void init() { QFile::remove(_trace); }

    void normalStartRevealsTheWindowInOrder() {
        QProcess app;
        startApp(app, {});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        QVERIFY(!visibleWindow().isEmpty());
        const QStringList labels = traceLabels();
        QCOMPARE(labels.first(), QStringLiteral("container"));
        // A missing label gives -1. "container" is at 0, so the "> 0" below also rejects a step
        // that was never traced.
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
        // Must be seen as minimised first, or the check after the second start could pass on a
        // window that had never gone.
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow().isEmpty(), 10000);

        QProcess second;
        second.start(_app, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The same id proves that the first instance restored its own window and no new one was
        // made.
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindow(), window, 10000);
        QCOMPARE(first.state(), QProcess::Running);
        stopApp(first);
    }

    void startupFlagKeepsTheWindowHiddenUntilAskedFor() {
        MockService watcher("watcher", trayWatcher());
        // The tray must be there before the app starts: without one, "--startup" shows a minimised
        // window instead.
        QTRY_VERIFY_WITH_TIMEOUT(watcherOnBus(), 10000);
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

    // Without a tray the close-to-tray row says why it cannot be used, pressing it changes nothing, and
    // closing quits although the stored choice (never written) is on.
    void withoutATrayClosingQuits() {
        QVERIFY(!watcherOnBus());
        QProcess app;
        startApp(app, {});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        QVERIFY(press("Open settings"));
        // The button is looked up by its full accessible name, so this checks the explanation as
        // well as pressing the row.
        QVERIFY(press("Keep running in the tray. This desktop has no tray, so closing quits."));
        closeWindow();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QFile preferences(QDir(qEnvironmentVariable("LUMADROP_PROFILE_DIR")).filePath("preferences.json"));
        // No file at all is fine too: then nothing was stored.
        if (preferences.open(QIODevice::ReadOnly))
            QVERIFY(!preferences.readAll().contains("win_close_to_tray"));
    }

    // A profile folder that cannot be made: the app starts all the same and says that settings will not
    // be saved.
    void unwritableProfileStartsAndSaysSo() {
        QProcess app;
        // Nobody, root included, can create a folder in /proc, so this fails whatever user runs
        // the suite.
        startApp(app, {}, QStringLiteral("/proc/lumadrop-profile"));
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        QProcess alert;
        alert.setProcessChannelMode(QProcess::ForwardedChannels);
        alert.start("/usr/bin/python3",
                    {QDir(qEnvironmentVariable("LUMADROP_SOURCE_DIR")).filePath("tests/ui/alert.py"),
                     "Settings can\u2019t be saved: the profile folder can\u2019t be written to."});
        QVERIFY(alert.waitForFinished(30000));
        QCOMPARE(alert.exitCode(), 0);
        QCOMPARE(app.state(), QProcess::Running);
        stopApp(app);
    }

    // A start at login without a tray shows the window minimised, where the user can find it.
    void withoutATrayAStartAtLoginIsMinimised() {
        QProcess app;
        startApp(app, {"--startup"});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("minimised"), 20000);
        // The label is the app's own report; the window manager sets the state separately, so it
        // is polled too.
        QTRY_VERIFY_WITH_TIMEOUT(windowMinimised(), 10000);
        QVERIFY(!traceLabels().contains("first frame"));
        stopApp(app);
    }

    // A tray that appears after the start gets the icon and closing hides again; when it goes away the
    // hidden window comes back minimised.
    void aTrayThatAppearsLaterIsUsed() {
        const QTemporaryDir profile;
        QProcess app;
        startApp(app, {}, profile.path());
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        // Held by pointer so that the tray can be taken away in the middle of the test.
        auto watcher = std::make_unique<MockService>("watcher", trayWatcher());
        QTRY_VERIFY_WITH_TIMEOUT(!registeredItem(*watcher).isEmpty(), 10000);
        const QString item = registeredItem(*watcher);

        closeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow().isEmpty(), 10000);
        // An app that is quitting also loses its window; the pause gives it time to exit before
        // the state is checked.
        QTest::qWait(500);
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(clickTrayEntry(item, "Open Lumadrop"));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow().isEmpty(), 10000);
        closeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow().isEmpty(), 10000);

        watcher.reset();
        QTRY_VERIFY_WITH_TIMEOUT(windowMinimised(), 10000);
        QCOMPARE(app.state(), QProcess::Running);
        stopApp(app);
    }

    // With a tray on the desktop closing hides the window (explained once), and the menu opens and quits.
    void closeToTrayAndQuitFromTheMenu() {
        // This mock starts bare and gets its properties and method by the calls below, so the app
        // is started only after them.
        MockService watcher(
            "watcher", {"org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher"});
        const QStringList mock{"-d", "org.kde.StatusNotifierWatcher", "-o", "/StatusNotifierWatcher", "-m"};
        QTRY_VERIFY_WITH_TIMEOUT(gdbus({"-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                                        "org.freedesktop.DBus.NameHasOwner", "org.kde.StatusNotifierWatcher"})
                                     .contains("true"),
                                 10000);
        gdbus(mock + QStringList{"org.freedesktop.DBus.Mock.AddProperty", "org.kde.StatusNotifierWatcher",
                                 "IsStatusNotifierHostRegistered", "<true>"});
        gdbus(mock + QStringList{"org.freedesktop.DBus.Mock.AddProperty", "org.kde.StatusNotifierWatcher",
                                 "ProtocolVersion", "<0>"});
        // Takes one string and returns nothing; the test needs only the logged call, which carries
        // the item's name.
        gdbus(mock + QStringList{"org.freedesktop.DBus.Mock.AddMethod", "org.kde.StatusNotifierWatcher",
                                 "RegisterStatusNotifierItem", "s", "", "''"});
        MockService toasts("toasts", {"--template", "notification_daemon"});

        // Runs on the session's profile, where the explanation must still be due. The test before
        // also closes to a tray, but in a temporary profile.
        QProcess app;
        startApp(app, {});
        QTRY_VERIFY_WITH_TIMEOUT(traceLabels().contains("shown"), 20000);
        const QRegularExpression registered(QStringLiteral("RegisterStatusNotifierItem \"([^\"]+)\""));
        QTRY_VERIFY_WITH_TIMEOUT(registered.match(watcher.logged()).hasMatch(), 10000);
        const QString item = registered.match(watcher.logged()).captured(1);

        const QString window = visibleWindow();
        xdotool({"windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4"});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(toasts.logged().contains("Lumadrop is still running"), 10000);
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY(clickTrayEntry(item, "Open Lumadrop"));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow().isEmpty(), 10000);
        xdotool({"windowactivate", "--sync", visibleWindow(), "key", "--clearmodifiers", "alt+F4"});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow().isEmpty(), 10000);
        // Explained once only.
        QTest::qWait(300);
        QCOMPARE(toasts.logged().count("Lumadrop is still running"), 1);

        // The window is hidden at this point, so quitting must work from the menu alone. The app
        // ends by itself and needs no stopApp.
        QVERIFY(clickTrayEntry(item, "Quit Lumadrop"));
        QVERIFY(app.waitForFinished(5000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

// The test process opens no window of its own, so it runs without a GUI application object.
QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
