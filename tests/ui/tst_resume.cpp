#include "FakeConnectivityMonitor.h"
#include "app/WindowResumeWatch.h"
#include "composition/LocalLifecycleRecoveryService.h"
#include "core/VirtualClock.h"

#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

using Visibilities = QList<QWindow::Visibility>;
Q_DECLARE_METATYPE(Visibilities)

// What counts as coming back to the app: un-minimising, showing again after hiding (the tray), and
// (through the recovery's own watch) a network change. Activation alone never does.
class TestResume : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyComingBackCounts_data() {
        QTest::addColumn<Visibilities>("sequence");
        QTest::addColumn<int>("resumes");
        using V = QWindow::Visibility;
        QTest::newRow("first showing") << Visibilities{V::Hidden, V::Windowed} << 0;
        QTest::newRow("shown, stays shown (activation changes)") << Visibilities{V::Windowed, V::Windowed} << 0;
        QTest::newRow("un-minimised") << Visibilities{V::Windowed, V::Minimized, V::Windowed} << 1;
        QTest::newRow("un-minimised to maximised") << Visibilities{V::Maximized, V::Minimized, V::Maximized} << 1;
        QTest::newRow("shown from the tray") << Visibilities{V::Windowed, V::Hidden, V::Windowed} << 1;
        QTest::newRow("maximised and back") << Visibilities{V::Windowed, V::Maximized, V::Windowed} << 0;
        QTest::newRow("started hidden, shown from the tray twice")
            << Visibilities{V::Hidden, V::Windowed, V::Hidden, V::Windowed, V::Minimized, V::Windowed} << 2;
    }
    void onlyComingBackCounts() {
        QFETCH(Visibilities, sequence);
        QFETCH(int, resumes);
        WindowResumeWatch watch;
        QSignalSpy resumed(&watch, &WindowResumeWatch::resumed);
        for (const QWindow::Visibility visibility : sequence)
            watch.onVisibilityChanged(visibility);
        QCOMPARE(resumed.count(), resumes);
    }

    // A real window: activation requests restart nothing; hiding and showing again (the tray) restarts
    // the network side once, after the recovery's debounce.
    void aWindowsReturnRestartsTheNetworkSide() {
        VirtualClock clock;
        FakeConnectivityMonitor connectivity;
        LocalLifecycleRecoveryService recovery(clock, &connectivity);
        int restarts = 0;
        recovery.setRecoverNetwork([&restarts](std::function<void(bool)> done) {
            ++restarts;
            done(true);
        });
        recovery.init();
        QWindow window;
        window.resize(200, 100);
        WindowResumeWatch watch(&window);
        connect(&watch, &WindowResumeWatch::resumed, this, [&recovery] { recovery.onAppResumed(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 5; ++i) {
            window.requestActivate();
            QCoreApplication::processEvents();
        }
        clock.advance(2s);
        QCOMPARE(restarts, 0);

        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clock.advance(LocalRecoveryCoordinator::kDebounce);
        QCOMPARE(restarts, 1);

        // A network change still restarts it, with the window left alone.
        connectivity.deliver({QStringLiteral("wifi")});
        clock.advance(LocalRecoveryCoordinator::kDebounce);
        QCOMPARE(restarts, 2);
    }
};

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
