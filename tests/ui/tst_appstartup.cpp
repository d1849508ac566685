#include "app/FontPreloader.h"
#include "app/StartupSequence.h"
#include "app/WindowReveal.h"
#include "core/LaunchArguments.h"
#include "core/VirtualClock.h"

#include <QFontDatabase>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// Every step records its name; the asynchronous ones finish when the test says so.
struct Recorder {
    QStringList log;
    // Keyed by step name, so starting a step again before it is finished would replace its first
    // callback.
    QHash<QString, StartupSequence::Done> pending;

    // The returned step captures this, so the Recorder must stay in place and outlive any use of
    // the sequence. The tests declare it before the sequence for that reason.
    StartupSequence::AsyncStep async(const QString& name) {
        return [this, name](StartupSequence::Done done) {
            log << "start " + name;
            pending.insert(name, std::move(done));
        };
    }
    StartupSequence::AsyncStep immediate(const QString& name) {
        return [this, name](StartupSequence::Done done) {
            log << name;
            done();
        };
    }
    void finish(const QString& name) {
        // A failed check leaves only this helper; the calling test carries on, already marked as
        // failed.
        QVERIFY2(pending.contains(name), qPrintable(name + " was not started"));
        // The entry is removed before its callback runs, because the callback may start further
        // steps that insert here: finishing "tray" adds "first frame" during this very call. It
        // also makes a second finish of the same step fail the check above.
        pending.take(name)();
    }

    // trayReady and showMinimised stay unset here; the test of the start-up flag supplies them.
    StartupSequence::Steps steps() {
        StartupSequence::Steps s;
        s.trace = [this](const QString& label) { log << "trace " + label; };
        s.createContainer = [this] { log << "container"; };
        s.preloadFonts = async("fonts");
        s.initSounds = async("sounds");
        s.initNotifications = async("notifications");
        s.initTls = async("tls");
        s.initForegroundTasks = immediate("foreground");
        s.initRecovery = immediate("recovery");
        s.prepareWindow = immediate("prepare window");
        s.startUpdateCheck = [this] { log << "update check"; };
        s.initTray = async("tray");
        s.startReceiving = [this] { log << "start receiving"; };
        s.runApp = [this] { log << "run app"; };
        s.onFirstFrame = [this](StartupSequence::Done done) {
            log << "wait first frame";
            pending.insert("first frame", std::move(done));
        };
        s.reveal = async("reveal");
        return s;
    }
};

// A window whose frames the test draws by hand.
struct FakeWindow : RevealTarget {
    QStringList calls;
    QList<std::function<void()>> frameWaiters;

    void setOpacity(double opacity) override { calls << QStringLiteral("opacity %1").arg(opacity); }
    void show() override { calls << "show"; }
    void scheduleFrameIfIdle() override { calls << "schedule"; }
    void afterFrameEnd(std::function<void()> done) override { frameWaiters << std::move(done); }
    void focus() override { calls << "focus"; }
    void drawFrame() {
        calls << "frame";
        // The list is emptied before the waiters run, so one that asks for another frame is queued
        // for the next drawFrame(). Looping over the member itself would let it grow during the
        // loop.
        const auto waiters = std::exchange(frameWaiters, {});
        for (const auto& waiter : waiters)
            waiter();
    }
};

} // namespace

class TestAppStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsRunInOrderWhateverOrderTheSetUpsFinishIn_data() {
        QTest::addColumn<QStringList>("finishOrder");
        // What the log gains after the head, up to the point where the tray step is started and
        // parked.
        QTest::addColumn<QStringList>("expectedTail");
        // Fonts last: the window is prepared before the fonts are awaited, the tray after them.
        QTest::newRow("fonts last") << QStringList{"tls", "sounds", "notifications", "fonts"}
                                    << QStringList{"trace tls",    "trace sounds", "trace notifications",
                                                   "foreground",   "recovery",     "prepare window",
                                                   "update check", "trace fonts",  "start tray"};
        // Fonts are traced as soon as they finish, but the tray still waits. "sounds" is the last
        // of the other three and releases the whole rest of the chain in one go.
        QTest::newRow("fonts first") << QStringList{"fonts", "notifications", "tls", "sounds"}
                                     << QStringList{"trace fonts",    "trace notifications", "trace tls",
                                                    "trace sounds",   "foreground",          "recovery",
                                                    "prepare window", "update check",        "start tray"};
    }
    void stepsRunInOrderWhateverOrderTheSetUpsFinishIn() {
        QFETCH(QStringList, finishOrder);
        QFETCH(QStringList, expectedTail);
        Recorder r;
        StartupSequence sequence(r.steps(), false);
        sequence.start();
        const QStringList head{"container",    "trace container",     "start fonts",
                               "start sounds", "start notifications", "start tls"};
        // No set-up has answered yet, so this also shows that all four start without waiting for
        // one another.
        QCOMPARE(r.log, head);
        for (const QString& name : finishOrder)
            r.finish(name);
        QCOMPARE(r.log.mid(head.size()), expectedTail);
        QVERIFY(!sequence.isAppRunning());

        r.log.clear();
        r.finish("tray");
        QCOMPARE(r.log,
                 (QStringList{"trace server", "start receiving", "trace runApp", "run app", "wait first frame"}));
        // The app counts as running once runApp has been called, before its first frame is drawn.
        QVERIFY(sequence.isAppRunning());
        r.log.clear();
        r.finish("first frame");
        QCOMPARE(r.log, (QStringList{"trace first frame", "start reveal"}));
        r.finish("reveal");
        QCOMPARE(r.log.last(), QStringLiteral("trace shown"));
    }

    // Here each set-up calls done() before its step has returned, so the whole chain up to the
    // first frame runs inside start().
    void setUpsThatAnswerAtOnceStillReachTheApp() {
        Recorder r;
        StartupSequence::Steps steps = r.steps();
        steps.preloadFonts = r.immediate("fonts");
        steps.initSounds = r.immediate("sounds");
        steps.initNotifications = r.immediate("notifications");
        steps.initTls = r.immediate("tls");
        steps.initTray = r.immediate("tray");
        StartupSequence sequence(steps, false);
        sequence.start();
        QVERIFY(sequence.isAppRunning());
        QVERIFY(r.log.contains("wait first frame"));
    }

    // Only the exact argument keeps the window hidden, and only with a tray to find the app in: without one
    // the window starts minimised. Another letter case reveals it as usual.
    void startupFlagDecidesTheReveal_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("window");
        QTest::newRow("none") << QStringList{} << true << "revealed";
        QTest::newRow("none, no tray") << QStringList{} << false << "revealed";
        // The flag comes second here, so its position must not matter.
        QTest::newRow("--startup") << QStringList{"--profile", "--startup"} << true << "hidden";
        QTest::newRow("--startup, no tray") << QStringList{"--startup"} << false << "minimised";
        QTest::newRow("--STARTUP") << QStringList{"--STARTUP"} << true << "revealed";
        QTest::newRow("--startup=1") << QStringList{"--startup=1"} << true << "revealed";
    }
    void startupFlagDecidesTheReveal() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, tray);
        QFETCH(QString, window);
        Recorder r;
        StartupSequence::Steps steps = r.steps();
        // The tray answers at once, so finishing the four set-ups carries the sequence through to
        // the running app.
        steps.initTray = r.immediate("tray");
        steps.trayReady = [tray] { return tray; };
        steps.showMinimised = [&r] { r.log << "show minimised"; };
        StartupSequence sequence(steps, LaunchArguments(arguments).startedAtLogin());
        sequence.start();
        for (const char* name : {"fonts", "sounds", "notifications", "tls"})
            r.finish(name);
        QVERIFY(r.log.contains("tray"));
        QVERIFY(sequence.isAppRunning());
        // These two checks tell three outcomes apart: "hidden" is the row where neither entry may
        // appear.
        QCOMPARE(r.log.contains("wait first frame"), window == QLatin1String("revealed"));
        QCOMPARE(r.log.contains("show minimised"), window == QLatin1String("minimised"));
    }

    void revealWaitsThreeFramesAndTheDelayBeforeOpacityAndFocus() {
        VirtualClock clock;
        FakeWindow window;
        WindowReveal reveal(window, clock);
        bool firstFrame = false;
        reveal.showInvisible([&] { firstFrame = true; });
        // Opacity must drop to 0 before show(), or the window could flash up before it is ready.
        QCOMPARE(window.calls, (QStringList{"opacity 0", "show", "schedule"}));
        window.drawFrame();
        QVERIFY(firstFrame);

        bool done = false;
        window.calls.clear();
        reveal.reveal([&] { done = true; });
        for (int frame = 0; frame < WindowReveal::kSettleFrames; ++frame) {
            // Each settling frame has to be requested, since an idle window might otherwise never
            // draw the next one.
            QCOMPARE(window.calls.last(), QStringLiteral("schedule"));
            window.drawFrame();
        }
        // The literal pins the value of kSettleFrames, which the loop above would follow to any
        // number.
        QCOMPARE(window.calls.count("frame"), 3);
        // The clock has stood still until now, so 349 ms stops one short of the 350 ms delay and
        // nothing may have happened yet.
        clock.advance(349ms);
        QVERIFY(!done);
        QVERIFY(!window.calls.contains("opacity 1"));
        clock.advance(1ms);
        QVERIFY(done);
        QCOMPARE(window.calls.mid(window.calls.size() - 2), (QStringList{"opacity 1", "focus"}));
    }

    void fontsReportAfterAllLoadsOrAtTheLimit() {
        VirtualClock clock;
        QStringList loaded;
        FontPreloader all(clock, {"a", "b", "c"}, [&](const QString& f) {
            loaded << f;
            return f != "b"; // a failed face is ignored
        });
        bool allDone = false;
        all.load([&] { allDone = true; });
        // This runs the event loop while the virtual clock stands still, so the report must come
        // from the finished loads and not from the time limit.
        QTRY_VERIFY(allDone);
        QCOMPARE(loaded, (QStringList{"a", "b", "c"}));
        // All three files were tried, but "b" returned false and is not counted.
        QCOMPARE(all.loadedCount(), 2);

        // A load that never ends on the event loop: the limit answers, once.
        FontPreloader stuck(clock, {"x"}, [](const QString&) { return true; });
        int reports = 0;
        stuck.load([&] { ++reports; });
        // The event loop is not run between load() and these advances, which is what keeps the
        // load from finishing. The limit falls at 1499 + 1 = 1500 ms.
        clock.advance(1499ms);
        QCOMPARE(reports, 0);
        clock.advance(1ms);
        QCOMPARE(reports, 1);
        // Now the late load gets its chance to run, and it must not report a second time.
        QCoreApplication::processEvents();
        QCOMPARE(reports, 1);
    }

    void realFontsLoadFromTheResources() {
        VirtualClock clock;
        FontPreloader fonts(clock);
        bool done = false;
        fonts.load([&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(fonts.loadedCount(), FontPreloader::defaultFiles().size());
        // The families are checked by name as well, because the count alone does not show which
        // fonts were registered.
        for (const char* family : {"Space Grotesk", "Inter", "DM Mono"})
            QVERIFY2(QFontDatabase::families().contains(family), family);
    }
};

// The font database and the event loop both need the application object that this macro creates.
QTEST_MAIN(TestAppStartup)
#include "tst_appstartup.moc"
