#include "core/VirtualClock.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/LocalTransferReplayGuard.h"
#include "receive/RequestRateLimiter.h"

#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

using Sender = LocalTransferReplayGuard::Sender;

const Sender kHonest{QStringLiteral("HONEST"), QStringLiteral("10.0.0.1")};

Sender flooder(int index, int addresses, int keys) {
    return {QStringLiteral("KEY-%1").arg((index / addresses) % keys),
            QStringLiteral("10.9.0.%1").arg(index % addresses)};
}

} // namespace

class TestAdmissionLimits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proofsAreSingleUseWhileTheyCouldPass() {
        VirtualClock clock;
        LocalTransferReplayGuard guard(clock);
        const qint64 issued = clock.utcNowMs() - 20'000;
        QVERIFY(guard.consume("n1", issued, kHonest));
        QVERIFY(!guard.consume("n1", issued, kHonest));
        QVERIFY(!guard.consume("n1", issued, {"OTHER", "10.0.0.2"})); // whoever presents it
        clock.advance(std::chrono::milliseconds(LocalTransferAuth::kMaxClockSkewMs - 20'000));
        QVERIFY(!guard.consume("n1", issued, kHonest)); // the last moment the proof passes
        QVERIFY(guard.consume("n2", clock.utcNowMs() + LocalTransferAuth::kMaxClockSkewMs, kHonest));
        clock.advance(1ms);
        // n1 can no longer pass, so it needs no entry; nor does anything as old or as far ahead.
        QVERIFY(!guard.consume("n1", issued, kHonest));
        QVERIFY(!guard.consume("n3", clock.utcNowMs() + LocalTransferAuth::kMaxClockSkewMs + 1, kHonest));
        QCOMPARE(guard.size(), 1);
        QCOMPARE(guard.trackedAddresses(), 1);
        QVERIFY(!guard.consume("n2", clock.utcNowMs(), kHonest)); // still fresh for another 240 s
        clock.advance(std::chrono::milliseconds(2 * LocalTransferAuth::kMaxClockSkewMs));
        QVERIFY(guard.consume("n4", clock.utcNowMs(), kHonest));
        QCOMPARE(guard.size(), 1);
        guard.clear();
        QCOMPARE(guard.size(), 0);
        QCOMPARE(guard.trackedKeys(), 0);
    }

    void floodsTakeOnlyTheirShare_data() {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("proofs");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<bool>("firstForgotten");
        // Limits: 64 entries, 8 per key and per address; the honest sender spends three proofs.
        QTest::newRow("under every share") << 2 << 2 << 12 << 15 << false;
        QTest::newRow("one key, one address") << 1 << 1 << 500 << 8 + 3 << true;
        QTest::newRow("fresh keys, one address") << 1 << 500 << 500 << 8 + 3 << true;
        QTest::newRow("one key, many addresses") << 50 << 1 << 500 << 8 + 3 << true;
        QTest::newRow("fresh keys, enough addresses to fill it") << 8 << 100 << 2000 << 64 << true;
    }

    // A sender's share is bounded by key and by address; a full guard makes room in the flood.
    void floodsTakeOnlyTheirShare() {
        QFETCH(int, addresses);
        QFETCH(int, keys);
        QFETCH(int, proofs);
        QFETCH(int, expectedSize);
        QFETCH(bool, firstForgotten);
        VirtualClock clock;
        const LocalTransferReplayGuard::Limits limits{64, 8};
        LocalTransferReplayGuard guard(clock, limits);
        QStringList honest;
        const auto honestSends = [&] {
            honest.append(QStringLiteral("honest-%1").arg(honest.size()));
            QVERIFY(guard.consume(honest.last(), clock.utcNowMs(), kHonest)); // never refused for room
        };
        honestSends();
        for (int i = 0; i < proofs; ++i) {
            QVERIFY(guard.consume(QStringLiteral("flood-%1").arg(i), clock.utcNowMs(), flooder(i, addresses, keys)));
            QVERIFY(guard.size() <= limits.maxEntries);
            QVERIFY(guard.heldByAddress(flooder(i, addresses, keys).address) <= limits.maxEntriesPerSender);
            QVERIFY(guard.heldByFingerprint(flooder(i, addresses, keys).fingerprint) <= limits.maxEntriesPerSender);
            if (i == proofs / 2)
                honestSends();
            clock.advance(10ms);
        }
        honestSends();
        QCOMPARE(guard.size(), expectedSize);
        QVERIFY(guard.trackedAddresses() <= guard.size());
        QVERIFY(guard.trackedKeys() <= guard.size());
        // The honest sender's proofs stay spent; only the flood's own earliest ones were forgotten.
        for (const QString& nonce : std::as_const(honest))
            QVERIFY(!guard.consume(nonce, clock.utcNowMs(), kHonest));
        QCOMPARE(guard.consume("flood-0", clock.utcNowMs(), flooder(0, addresses, keys)), firstForgotten);
        QVERIFY(!guard.consume(QStringLiteral("flood-%1").arg(proofs - 1), clock.utcNowMs(),
                               flooder(proofs - 1, addresses, keys)));
    }

    void fullGuardTakesRoomFromTheFullestAddress() {
        VirtualClock clock;
        LocalTransferReplayGuard guard(clock, {6, 4});
        const qint64 now = clock.utcNowMs();
        const Sender big{"BIG", "10.9.0.1"};
        const Sender small{"SMALL", "10.9.0.2"};
        const Sender late{"LATE", "10.9.0.3"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(guard.consume(QStringLiteral("big-%1").arg(i), now + i, big));
        QVERIFY(guard.consume("small-0", now, small));
        QVERIFY(guard.consume("honest-0", now, kHonest));
        // Full: the newcomer's room comes from the address holding the most, its earliest proof first.
        QVERIFY(guard.consume("late-0", now, late));
        QCOMPARE(guard.heldByAddress(big.address), 3);
        // A copy of that proof passes once more, and its sender, still the fullest, pays for it itself.
        QVERIFY(guard.consume("big-0", now, big));
        QCOMPARE(guard.heldByAddress(big.address), 3);
        QVERIFY(guard.consume("small-1", now, small));
        QCOMPARE(guard.heldByAddress(big.address), 2);
        // A tie: the newcomer never pushes out a sender holding no more than it does.
        QVERIFY(guard.consume("small-2", now, small));
        QCOMPARE(guard.heldByAddress(big.address), 2);
        QCOMPARE(guard.heldByAddress(small.address), 2);
        QCOMPARE(guard.size(), 6);
        for (const char* spent : {"honest-0", "late-0", "small-1", "small-2", "big-2", "big-3"})
            QVERIFY2(!guard.consume(spent, now, kHonest), spent);
    }

    void requestRateIsBoundedPerAddress_data() {
        QTest::addColumn<QStringList>("steps"); // an address letter takes a token; "+N" advances N ms
        QTest::addColumn<QString>("expected");  // one + (taken) or - (refused) per take
        QTest::newRow("burst, then one per interval")
            << QStringList{"a", "a", "a", "a", "+999", "a", "+1", "a", "a"} << "+++--+-";
        QTest::newRow("a full bucket after a quiet spell")
            << QStringList{"a", "a", "a", "+5000", "a", "a", "a", "a"} << "++++++-";
        QTest::newRow("addresses do not share a bucket") << QStringList{"a", "a", "a", "a", "b", "b"} << "+++-++";
        // Two buckets at most: the one nearest to full goes, and its address starts afresh.
        QTest::newRow("bounded number of addresses")
            << QStringList{"a", "a", "a", "+500", "b", "c", "a", "b"} << "+++++-+";
    }

    void requestRateIsBoundedPerAddress() {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        VirtualClock clock;
        RequestRateLimiter limiter(clock, {3, 1000ms, 2});
        QString outcomes;
        for (const QString& step : steps) {
            if (step.startsWith('+')) {
                clock.advance(std::chrono::milliseconds(step.mid(1).toLongLong()));
                continue;
            }
            outcomes += limiter.tryTake("10.0.0." + step) ? '+' : '-';
            QVERIFY(limiter.trackedAddresses() <= 2);
        }
        QCOMPARE(outcomes, expected);
    }
};

QTEST_GUILESS_MAIN(TestAdmissionLimits)
#include "tst_admissionlimits.moc"
