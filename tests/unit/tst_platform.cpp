/*
 * Builds a device folder in a temporary directory and checks that GraphicsDevice::presentIn()
 * reports a device just for the entry names that should count.
 */
#include "platform/GraphicsDevice.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A machine without a DRM node renders OpenGL on the CPU; the host then picks the software renderer.
    void graphicsDevice_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("present");
        QTest::newRow("no device folder") << QStringList{"<none>"} << false;
        QTest::newRow("empty device folder") << QStringList{} << false;
        QTest::newRow("render node") << QStringList{"renderD128"} << true;
        QTest::newRow("card only") << QStringList{"card0"} << true;
        QTest::newRow("unrelated entry") << QStringList{"by-path"} << false;
    }
    void graphicsDevice() {
        QFETCH(QStringList, entries);
        QFETCH(bool, present);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("dri"));
        if (entries != QStringList{"<none>"}) {
            QVERIFY(QDir().mkpath(folder));
            for (const QString& entry : std::as_const(entries)) {
                QFile node(folder + QLatin1Char('/') + entry);
                // Opening for writing creates an ordinary empty file, so a true row needs
                // presentIn() to go by the name.
                QVERIFY(node.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(GraphicsDevice::presentIn(folder), present);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
