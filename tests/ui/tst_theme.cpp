/*
 * Pins down the numbers behind the app's look and layout: accent colours, animation lengths,
 * spacing, corner radii, routes, window placement and painted textures. Much of it calls static
 * functions and compares the results with fixed values. The ambient motions are painted straight
 * into images, so that two neighbouring steps can be compared pixel by pixel. Time comes from a
 * virtual clock where a test must reach far into a cycle, and from real time where it checks the
 * stepping itself. The tests share no state.
 */
#include "app/DesktopRoot.h"
#include "app/PortalColorScheme.h"
#include "app/WindowGeometry.h"
#include "core/SystemClock.h"
#include "core/VirtualClock.h"
#include "ui/AccentBackground.h"
#include "ui/AppRouter.h"
#include "ui/AtmosphereClock.h"
#include "ui/GrainLayer.h"
#include "ui/Motion.h"
#include "ui/SignatureRadius.h"
#include "ui/SnackController.h"
#include "ui/Texts.h"
#include "ui/Theme.h"
#include "ui/WinAccent.h"
#include "ui/WinLivingOutline.h"
#include "ui/WinTransferBackground.h"

#include <QDBusVariant>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>

// This reference makes the linker keep the statically linked QML plugin;
// qmlSingletonsAreTheRootsObjects() needs it to import the Lumadrop module.
Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

namespace {

// The largest change of any colour channel between two pictures drawn at 16 bits a channel, in 8-bit
// levels, within columns [from, to): what one step of an ambient motion does to the screen before rounding.
double largestChange(const QImage& a, const QImage& b, int from = 0, int to = -1) {
    double largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Both pictures must be in a 64-bit RGBA format and b at least as large as a, since the
        // size is read from a alone.
        const auto* pa = reinterpret_cast<const QRgba64*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgba64*>(b.constScanLine(y));
        // A negative to means the full width. 65535 / 255 = 257, so a 16-bit difference of 128
        // counts as about 0.5 of a level. Alpha is left out.
        for (int x = from; x < (to < 0 ? a.width() : to); ++x)
            largest = std::max({largest, std::abs(pa[x].red() - pb[x].red()) / 257.0,
                                std::abs(pa[x].green() - pb[x].green()) / 257.0,
                                std::abs(pa[x].blue() - pb[x].blue()) / 257.0});
    }
    return largest;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accentFamily_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<quint32>("light");
        QTest::addColumn<quint32>("deep");
        QTest::addColumn<quint32>("onBase");
        // The default accent keeps its hand-picked family; the others are mixed.
        QTest::newRow("Blue") << "Blue" << 0xFF4A6FFFu << 0xFFA8D4FFu << 0xFF244984u << 0xFFFFFFFFu;
        // light is the base mixed 58 % toward white and deep 55 % toward 0xFF0A0F1E, which is also
        // the ink colour. The expected values come from mix() itself, so this table checks which
        // colours and shares are used; mixingIsPerChannelAndRounded() checks the arithmetic.
        QTest::newRow("Amber: light, ink labels")
            << "Amber" << 0xFFE3B75Fu << WinAccent::mix(0xFFE3B75F, 0xFFFFFFFF, 58)
            << WinAccent::mix(0xFFE3B75F, 0xFF0A0F1E, 55) << 0xFF0A0F1Eu;
        QTest::newRow("Emerald: light, ink labels")
            << "Emerald" << 0xFF53FBABu << WinAccent::mix(0xFF53FBAB, 0xFFFFFFFF, 58)
            << WinAccent::mix(0xFF53FBAB, 0xFF0A0F1E, 55) << 0xFF0A0F1Eu;
        QTest::newRow("Purple: white labels") << "Purple" << 0xFFAB7BFFu << WinAccent::mix(0xFFAB7BFF, 0xFFFFFFFF, 58)
                                              << WinAccent::mix(0xFFAB7BFF, 0xFF0A0F1E, 55) << 0xFFFFFFFFu;
        // An unknown name and an empty one share a fallback, 0xFF4F8EF7, which is not the Blue
        // row's 0xFF4A6FFF.
        QTest::newRow("unknown name") << "Red" << 0xFF4F8EF7u << WinAccent::mix(0xFF4F8EF7, 0xFFFFFFFF, 58)
                                      << WinAccent::mix(0xFF4F8EF7, 0xFF0A0F1E, 55) << 0xFFFFFFFFu;
        QTest::newRow("no name") << "" << 0xFF4F8EF7u << WinAccent::mix(0xFF4F8EF7, 0xFFFFFFFF, 58)
                                 << WinAccent::mix(0xFF4F8EF7, 0xFF0A0F1E, 55) << 0xFFFFFFFFu;
    }
    void accentFamily() {
        QFETCH(QString, name);
        QFETCH(quint32, base);
        QFETCH(quint32, light);
        QFETCH(quint32, deep);
        QFETCH(quint32, onBase);
        const WinAccent family = WinAccent::of(WinAccent::colorForName(name));
        QCOMPARE(family.base, base);
        QCOMPARE(family.light, light);
        QCOMPARE(family.deep, deep);
        QCOMPARE(family.onBase, onBase);
        QCOMPARE(family.hover, WinAccent::mix(base, 0xFFFFFFFF, 10));
    }

    void mixingIsPerChannelAndRounded() {
        // Halfway from 0 to 255 is 127.5, which rounds up to 128 (0x80); cutting off would give
        // 0x7F. The next line shows that alpha is mixed like the colours, here from 0 to 255.
        QCOMPARE(WinAccent::mix(0xFF000000, 0xFFFFFFFF, 50), 0xFF808080u);
        QCOMPARE(WinAccent::mix(0x00102030, 0xFF102030, 100), 0xFF102030u);
        QCOMPARE(WinAccent::mix(0xFF4A6FFF, 0xFFFFFFFF, 0), 0xFF4A6FFFu);
    }

    void motionRule_data() {
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("expected");
        // Half the base, rounded up and at least 1: 225 / 2 = 112.5 gives 113, and 0 gives 1. With
        // reduced motion 440 drops to 1 instead of 220.
        QTest::newRow("1 stays 1") << 1 << false << 1;
        QTest::newRow("440 halves") << 440 << false << 220;
        QTest::newRow("225 rounds up") << 225 << false << 113;
        QTest::newRow("0 is at least 1") << 0 << false << 1;
        QTest::newRow("reduced") << 440 << true << 1;
    }
    void motionRule() {
        QFETCH(int, base);
        QFETCH(bool, reduced);
        QFETCH(int, expected);
        QCOMPARE(Motion::duration(base, reduced), expected);
    }

    void densityAdjust_data() {
        QTest::addColumn<QString>("density");
        QTest::addColumn<int>("adjust");
        QTest::newRow("compact") << "Compact" << -4;
        QTest::newRow("comfortable") << "Comfortable" << 0;
        QTest::newRow("spacious") << "Spacious" << 12;
        // Matching depends on case: "Compact" gives -4, but "compact" falls through to 0.
        QTest::newRow("anything else is comfortable") << "compact" << 0;
        QTest::newRow("unset") << "" << 0;
    }
    void densityAdjust() {
        QFETCH(QString, density);
        QFETCH(int, adjust);
        QCOMPARE(Theme::densityAdjustOf(density), adjust);
    }

    void signatureRadius() {
        // For a radius of 20 the corners differ from it by -4, +3.6, +1.6 and -1.6. Mirroring
        // swaps left and right within the top pair and within the bottom pair.
        const SignatureRadius plain = SignatureRadius::of(20);
        QCOMPARE(plain.topLeft, 16.0);
        QCOMPARE(plain.topRight, 23.6);
        QCOMPARE(plain.bottomLeft, 21.6);
        QCOMPARE(plain.bottomRight, 18.4);
        const SignatureRadius mirrored = SignatureRadius::of(20, true);
        QCOMPARE(mirrored.topLeft, 23.6);
        QCOMPARE(mirrored.topRight, 16.0);
        QCOMPARE(mirrored.bottomLeft, 18.4);
        QCOMPARE(mirrored.bottomRight, 21.6);
    }

    void routes_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<AppRouter::Page>("page");
        QTest::addColumn<bool>("settings");
        // shown is the location after resolving. The root, the empty string and two old paths are
        // rewritten to /home, while an unknown location keeps its own text next to the error page.
        // Settings is the shell with a flag set, not a page of its own.
        QTest::newRow("home") << "/home"
                              << "/home" << AppRouter::Page::Shell << false;
        QTest::newRow("receive") << "/receive"
                                 << "/receive" << AppRouter::Page::Shell << false;
        QTest::newRow("settings") << "/settings"
                                  << "/settings" << AppRouter::Page::Shell << true;
        QTest::newRow("root") << "/"
                              << "/home" << AppRouter::Page::Shell << false;
        QTest::newRow("empty") << ""
                               << "/home" << AppRouter::Page::Shell << false;
        QTest::newRow("onboarding") << "/onboarding"
                                    << "/home" << AppRouter::Page::Shell << false;
        QTest::newRow("dashboard") << "/dashboard"
                                   << "/home" << AppRouter::Page::Shell << false;
        QTest::newRow("unknown") << "/nowhere"
                                 << "/nowhere" << AppRouter::Page::Error << false;
        QTest::newRow("case matters") << "/HOME"
                                      << "/HOME" << AppRouter::Page::Error << false;
        QTest::newRow("no prefix match") << "/home/x"
                                         << "/home/x" << AppRouter::Page::Error << false;
    }
    void routes() {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QFETCH(AppRouter::Page, page);
        QFETCH(bool, settings);
        const AppRouter::Resolved resolved = AppRouter::resolve(location);
        QCOMPARE(resolved.location, shown);
        QCOMPARE(resolved.page, page);
        QCOMPARE(resolved.settingsOpen, settings);
    }

    void placement_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QList<int>>("workArea");
        QTest::addColumn<QList<int>>("expected");
        // Rectangles are x, y, width, height. At 96 dpi the window is 1140 x 720, so x = (1920 -
        // 1140) / 2 = 390 and y = (1040 - 720) / 2 = 160.
        QTest::newRow("logical, 1920x1040 work area")
            << 96 << QList<int>{0, 0, 1920, 1040} << QList<int>{390, 160, 1140, 720};
        // 150 %: the window is 1710 x 1080, centred in the second monitor's work area.
        QTest::newRow("150 %, second monitor, taskbar excluded")
            << 144 << QList<int>{2560, 0, 2880, 1560} << QList<int>{2560 + 585, 240, 1710, 1080};
        // (1023 - 1140) / 2 = -58.5 becomes -58, where rounding down would give -59. The window
        // keeps its size and starts outside the work area.
        QTest::newRow("smaller than the window: halves truncate toward zero")
            << 96 << QList<int>{0, 0, 1023, 700} << QList<int>{-58, -10, 1140, 720};
    }
    void placement() {
        QFETCH(int, dpi);
        QFETCH(QList<int>, workArea);
        QFETCH(QList<int>, expected);
        const WindowGeometry::Rect placed =
            WindowGeometry::centred({workArea[0], workArea[1], workArea[2], workArea[3]}, dpi);
        QCOMPARE((QList<int>{placed.x, placed.y, placed.width, placed.height}), expected);
    }

    void grainIsTheSameOnEveryPaintAndScalesWithTheArea() {
        const auto first = GrainLayer::dots(1140, 672);
        const auto again = GrainLayer::dots(1140, 672);
        QCOMPARE(first.size(), size_t(782)); // round(1140 × 672 / 980)
        for (size_t i = 0; i < first.size(); ++i) {
            QCOMPARE(first[i].x, again[i].x);
            QCOMPARE(first[i].y, again[i].y);
            // The comparison is exact, so the radius must hold one of these two values as a
            // double; a float 0.42 would not compare equal.
            QVERIFY(first[i].radius == 0.42 || first[i].radius == 0.7);
        }
        QVERIFY(GrainLayer::dots(0, 600).empty());
    }

    void speckleCountIsBoundedAndDarkAddsBlackDots() {
        // The counts fit one speckle per 6500 square pixels, held between 220 and 900: 2560 x 1440
        // / 6500 is about 567, and 7680 x 4320 would come to 5104 but stops at 900.
        QCOMPARE(AccentBackground::speckles(100, 100, true).size(), size_t(220));
        QCOMPARE(AccentBackground::speckles(1140, 720, true).size(), size_t(220)); // 126 → at least 220
        QCOMPARE(AccentBackground::speckles(2560, 1440, true).size(), size_t(567));
        QCOMPARE(AccentBackground::speckles(7680, 4320, true).size(), size_t(900));
        const auto dark = AccentBackground::speckles(1140, 720, true);
        const auto light = AccentBackground::speckles(1140, 720, false);
        QVERIFY(std::any_of(dark.begin(), dark.end(), [](const auto& s) { return !s.white; }));
        QVERIFY(std::all_of(light.begin(), light.end(), [](const auto& s) { return s.white; }));
        for (const auto& s : dark)
            QVERIFY(s.alpha >= 0 && s.alpha <= 7); // 0.03 × 255
    }

    void xorshiftMatchesItsDefinition() {
        // One step by hand, in 32 bits so that the left shifts drop the high bits. It fixes the
        // seed and the three shifts, and shows that next() stores the new state as well as
        // returning it.
        quint32 state = AccentBackground::kSpeckleSeed;
        quint32 x = 0xC0FFEE;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        QCOMPARE(AccentBackground::next(state), x);
        QCOMPARE(state, x);
    }

    void portalColorScheme() {
        // Wraps a value in a D-Bus variant. One and two layers must both be unpacked; 0 and 1 give
        // dark, 2 gives light, and a text gives no answer.
        const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        QCOMPARE(PortalColorScheme::darkFromAnswer(wrapped(wrapped(QVariant(1u)))), std::optional<bool>(true));
        QCOMPARE(PortalColorScheme::darkFromAnswer(wrapped(wrapped(QVariant(2u)))), std::optional<bool>(false));
        QCOMPARE(PortalColorScheme::darkFromAnswer(wrapped(QVariant(0u))), std::optional<bool>(true));
        QCOMPARE(PortalColorScheme::darkFromAnswer(wrapped(QVariant("dark"))), std::nullopt);
    }

    // The app writes preferences into these objects; QML must read the very same ones, each engine its
    // own root's.
    void qmlSingletonsAreTheRootsObjects() {
        // Declared in this order so that the engine and the object made by it are destroyed before
        // the root whose objects they point to.
        SystemClock clock;
        DesktopRoot root(nullptr, clock);
        QQmlEngine engine;
        engine.addImportPath("qrc:/qt/qml");
        // Must come before create(), where the document first reads the singletons.
        root.attach(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Lumadrop\n"
                          "QtObject { property QtObject theme: Theme; property QtObject texts: Texts;"
                          " property QtObject snack: WinSnack }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("theme").value<QObject*>(), &root.theme());
        QCOMPARE(object->property("texts").value<QObject*>(), &root.texts());
        QCOMPARE(object->property("snack").value<QObject*>(), &root.snack());
    }

    void livingOutlineRadius() {
        // 0.46 of the height, capped at 28: 40 gives 18.4, while 72 would give 33.12 and stays at
        // 28. The phase then widens it, by 1.5 at a quarter of the cycle.
        QCOMPARE(WinLivingOutline::cornerRadius(40, 0), 0.46 * 40);
        QCOMPARE(WinLivingOutline::cornerRadius(72, 0), 28.0);
        QCOMPARE(WinLivingOutline::cornerRadius(72, 0.25), 29.5);
    }

    // The outlines and the light step a few times a second instead of on every frame; a step must change
    // no pixel by a whole 8-bit level and move no edge by a visible part of a pixel, or the motion would jump.
    void ambientStepsStayBelowOneLevel_data() {
        QTest::addColumn<quint32>("accent");
        QTest::newRow("Blue") << WinAccent::kDefaultAccent;
        QTest::newRow("Emerald") << 0xFF53FBABu;
    }
    void ambientStepsStayBelowOneLevel() {
        QFETCH(quint32, accent);
        const WinAccent family = WinAccent::of(accent);
        const auto outline = [&](double phase) {
            WinLivingOutline item;
            item.setSize(QSizeF(320, 72)); // the mode dock
            item.setColor(QColor::fromRgba(family.base));
            item.setPhase(phase);
            QImage image(320, 72, QImage::Format_RGBA64_Premultiplied);
            image.fill(Theme::surface());
            QPainter painter(&image);
            item.paint(&painter);
            return image;
        };
        // The sweep's colour along the straight sides; the corners, whose edges move, by their distance.
        const double step = double(WinLivingOutline::kStepMs) / WinLivingOutline::kPeriodMs;
        // Leaves out 33 columns at each end, more than the radii of 28 and 29.5 that
        // livingOutlineRadius() finds at this height, and compares columns 33 to 286.
        const int corner = 33;
        for (double phase = 0; phase + step < 1; phase += 0.05) {
            QVERIFY2(largestChange(outline(phase), outline(phase + step), corner, 320 - corner) < 1,
                     qPrintable(QString::number(phase)));
            QVERIFY(std::abs(WinLivingOutline::cornerRadius(72, phase + step) -
                             WinLivingOutline::cornerRadius(72, phase)) < 0.3);
        }

        // The light at vivid strength and full intensity (its fastest), as the page's texture holds it; and a
        // step of a glide between intensities.
        VirtualClock clock;
        // Time stands still until clock.advance(), so pictures made between two advances share the
        // same phases.
        AtmosphereClock atmosphere(clock);
        atmosphere.setActive(true);
        const QSize page(1140, 672);
        const auto light = [&](double intensity) {
            WinTransferBackground item;
            item.setSize(page);
            // A name the class does not declare would be stored as a dynamic property without an
            // error, so these strings must match its properties.
            item.setProperty("phaseA", atmosphere.phaseA());
            item.setProperty("phaseB", atmosphere.phaseB());
            item.setIntensity(intensity);
            item.setProperty("strength", 1.28);
            item.setProperty("accent", QColor::fromRgba(family.base));
            item.setProperty("accentSoft", QColor::fromRgba(family.soft));
            item.setProperty("accentMid", QColor::fromRgba(family.mid));
            item.setProperty("accentDeep", QColor::fromRgba(family.deep));
            // The picture has the texture's size while the painter scales by the same divisor, so
            // paint() still works in page coordinates.
            QImage image(page / WinTransferBackground::kTextureDivisor, QImage::Format_RGBA64_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(1 / WinTransferBackground::kTextureDivisor, 1 / WinTransferBackground::kTextureDivisor);
            item.paint(&painter);
            return image;
        };
        for (int i = 0; i < 12; ++i) {
            clock.advance(std::chrono::milliseconds(853'000)); // anywhere in the two slow cycles
            const QImage before = light(1);
            // Taken before the clock moves, so that intensity is the one thing that differs;
            // below, the clock moves by one tick and intensity stays at 1.
            QVERIFY(largestChange(light(1 - WinTransferBackground::kIntensityStep), before) < 1);
            clock.advance(std::chrono::milliseconds(AtmosphereClock::kTickMs));
            QVERIFY2(largestChange(before, light(1)) < 1, qPrintable(QString::number(i)));
        }
    }

    // The outline asks for a frame at most every kStepMs, and for none while stopped (hidden window, reduced
    // motion) or invisible (a hidden control); stopped, its phase stands, and it later continues from there.
    void livingOutlineStepsOnlyWhileRunningAndVisible() {
        WinLivingOutline outline;
        QSignalSpy steps(&outline, &WinLivingOutline::phaseChanged);
        QElapsedTimer running;
        running.start();
        outline.setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 3, 10'000);
        const qint64 ran = running.elapsed();
        // The elapsed time is cut to whole steps and one more is allowed: after the time of 3.5
        // steps, at most 4 may have come. The phase may not run ahead of real time either.
        QVERIFY(steps.size() <= ran / WinLivingOutline::kStepMs + 1);
        QVERIFY(outline.phase() > 0 && outline.phase() <= double(ran) / WinLivingOutline::kPeriodMs);

        // Hidden while still running, then stopped while visible: each condition alone must halt
        // the steps. qWait() runs the event loop, so a timer left on would show up in the count.
        outline.setVisible(false);
        const auto stepped = steps.size();
        QTest::qWait(3 * WinLivingOutline::kStepMs);
        QCOMPARE(steps.size(), stepped);
        outline.setRunning(false);
        outline.setVisible(true);
        const double stood = outline.phase();
        QTest::qWait(3 * WinLivingOutline::kStepMs);
        QCOMPARE(steps.size(), stepped);

        // Waits for one more step first, since the phase moves with the steps and would still
        // equal stood before it.
        outline.setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(steps.size() > stepped, 10'000);
        QVERIFY(outline.phase() > stood);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
