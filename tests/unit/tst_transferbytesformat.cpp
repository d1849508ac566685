/*
 * Pins the texts a transfer shows for byte amounts, time left and speed. Qt runs the method ending
 * in _data first, then calls the test of the same name once for each row, and QFETCH reads that
 * row's columns by name. The expected texts are compared literally, so a change in rounding, unit
 * or spacing fails here.
 */
#include "l10n/AppLocalizations.h"
#include "send/TransferBytesFormat.h"
#include "send/TransferTimeText.h"

#include <QtTest>

using namespace lumadrop;

class TestTransferBytesFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsWithThreeSignificantFigures_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("one byte") << qint64(1) << "1 B";
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("10 KB") << qint64(10 * 1024) << "10.0 KB";
        QTest::newRow("15360") << qint64(15360) << "15.0 KB";
        QTest::newRow("100 KB") << qint64(100 * 1024) << "100 KB";
        QTest::newRow("153600") << qint64(153600) << "150 KB";
        // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, still KB, and rounds to
        // 1024.
        QTest::newRow("just under 1 MB rounds without changing unit") << qint64(1048575) << "1024 KB";
        // The decimals are also fixed before rounding: 10235 / 1024 is 9.9951, below 10, so it
        // gets two decimals and shows as 10.00, not 10.0.
        QTest::newRow("9.995 KB rounds up") << qint64(10235) << "10.00 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1.00 MB";
        QTest::newRow("500 MB") << qint64(500) * 1024 * 1024 << "500 MB";
        // 2560 MiB is 2.5 GiB. The leading qint64 keeps the product in 64 bits, as 2684354560 does
        // not fit an int.
        QTest::newRow("2.5 GB") << qint64(5) * 512 * 1024 * 1024 << "2.50 GB";
        QTest::newRow("1 TB") << qint64(1099511627776) << "1.00 TB";
        QTest::newRow("larger stays in TB") << qint64(1099511627776) * 2048 << "2048 TB";
    }
    void formatsWithThreeSignificantFigures() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(TransferBytesFormat::formatTransferBytes(bytes), expected);
    }

    void remainingTime_data() {
        QTest::addColumn<qint64>("bytesLeft");
        QTest::addColumn<double>("speedMBps");
        QTest::addColumn<QString>("expected");
        constexpr qint64 kMiB = 1024 * 1024;
        // Without a speed there is no estimate, so the text is empty rather than a division by
        // zero.
        QTest::newRow("speed unknown") << 10 * kMiB << 0.0 << "";
        QTest::newRow("nothing left") << qint64(0) << 2.0 << "under a second";
        QTest::newRow("a part of a second rounds up") << kMiB / 2 << 1.0 << "1s left";
        QTest::newRow("59 s") << 59 * kMiB << 1.0 << "59s left";
        QTest::newRow("a minute") << 60 * kMiB << 1.0 << "1m 0s";
        // 250 MiB at 2 MiB per second takes 125 s, which is 2m 5s.
        QTest::newRow("minutes and seconds") << 250 * kMiB << 2.0 << "2m 5s";
    }
    void remainingTime() {
        QFETCH(qint64, bytesLeft);
        QFETCH(double, speedMBps);
        QFETCH(QString, expected);
        QCOMPARE(TransferTimeText::timeLeft(AppLocalizations::english(), bytesLeft, speedMBps), expected);
    }

    void speedHasOneDecimal() { QCOMPARE(TransferTimeText::speed(12.345), QString("12.3 MB/s")); }
};

QTEST_GUILESS_MAIN(TestTransferBytesFormat)
#include "tst_transferbytesformat.moc"
