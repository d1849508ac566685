/*
 * Moves a VirtualClock forward by hand with advance() and checks which timer callbacks ran, in
 * what order and at what reported time. Every test builds its own clock, so nothing carries over
 * between them. Handlers run inside advance(), so the locals they capture can be compared as soon
 * as it returns, without real waiting.
 */
#include "core/VirtualClock.h"

#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timersFireInDueOrderWithTheClockAtTheirDueTime() {
        VirtualClock clock;
        const qint64 start = clock.monotonicNowMs();
        QList<std::pair<QString, qint64>> fired;
        auto periodic = clock.createTimer();
        auto once = clock.createTimer();
        once->setSingleShot(true);
        QObject::connect(periodic.get(), &Timer::timeout, [&] { fired.append({"p", clock.monotonicNowMs() - start}); });
        QObject::connect(once.get(), &Timer::timeout, [&] { fired.append({"o", clock.monotonicNowMs() - start}); });
        periodic->start(400ms);
        once->start(1000ms);
        clock.advance(1300ms);
        // Each handler must see its own due time, not the target of 1300: the periodic timer is
        // due at 400, 800 and 1200, and the one-shot falls between the last two.
        const QList<std::pair<QString, qint64>> expected{{"p", 400}, {"p", 800}, {"o", 1000}, {"p", 1200}};
        QCOMPARE(fired, expected);
        QCOMPARE(clock.monotonicNowMs() - start, 1300);
        QVERIFY(!once->isActive());
        QVERIFY(periodic->isActive());
    }

    void restartingAndStoppingInsideAHandlerIsHonoured() {
        VirtualClock clock;
        int runs = 0;
        auto timer = clock.createTimer();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &Timer::timeout, [&] {
            // Runs at 100, 200 and 300 ms; the third does not restart the timer, though the 10 s
            // leave plenty of room.
            if (++runs < 3)
                timer->start(100ms);
        });
        timer->start(100ms);
        clock.advance(10s);
        QCOMPARE(runs, 3);

        int ticks = 0;
        auto ticker = clock.createTimer();
        QObject::connect(ticker.get(), &Timer::timeout, [&] {
            if (++ticks == 2)
                ticker->stop();
        });
        ticker->start(1s);
        clock.advance(10s);
        QCOMPARE(ticks, 2);
    }

    void singleShotIsDroppedWithItsContext() {
        VirtualClock clock;
        int calls = 0;
        {
            // Destroyed before the clock moves, so only the second callback may count.
            QObject context;
            clock.singleShot(50ms, &context, [&] { ++calls; });
        }
        auto* context = new QObject;
        clock.singleShot(50ms, context, [&] { ++calls; });
        clock.advance(100ms);
        QCOMPARE(calls, 1);
        QCOMPARE(clock.activeTimerCount(), 0);
        delete context;
    }

    void utcFollowsMonotonicAndCanBeShifted() {
        VirtualClock clock(1000);
        clock.advance(250ms);
        QCOMPARE(clock.utcNowMs(), 1250);
        // Only UTC moves: 1250 - 2000 = -750, while monotonic time stays at 250.
        clock.shiftUtc(-2000ms);
        QCOMPARE(clock.utcNowMs(), -750);
        QCOMPARE(clock.monotonicNowMs(), 250);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
