/*
 * Checks the update card at three levels: the pure choice of row, text and controls from a set of
 * inputs, the placement arithmetic, and a controller wired to a real update service. The wired
 * tests set the service's state through its underscore members and then read the card, or press
 * its button with activate(). A recording launcher, a quit counter and a URL callback take the
 * effects on the system, so no installer runs and no browser opens.
 */
#include "core/VirtualClock.h"
#include "l10n/AppLocalizations.h"
#include "platform/InstallerLauncher.h"
#include "ui/UpdateBannerController.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

using Row = UpdateBannerController::Row;
using Inputs = UpdateBannerController::Inputs;

const QString kHost = QStringLiteral("127.0.0.1");

// Builds an offer by parsing a manifest, which must succeed because the result is dereferenced at
// once. Without the installer keys the offer has only its release page, and updateButton relies on
// that.
WinUpdateInfo info(const QString& version, bool installer = true) {
    QVariantMap manifest{{"version", version}, {"url", QString("https://127.0.0.1/releases/" + version)}};
    if (installer) {
        manifest.insert("installer", QString("https://127.0.0.1/Lumadrop-Setup-" + version + ".deb"));
        manifest.insert("sha256", QString(64, QLatin1Char('b')));
    }
    return *WinUpdateInfo::fromManifest(manifest, kHost);
}

// The path is recorded before the outcome is given, so an attempt that fails counts in launched as
// well. Setting starts to false plays an installer that cannot be started.
struct RecordingLauncher : InstallerLauncher {
    bool starts = true;
    QStringList launched;
    bool launch(const QString& path) override {
        launched.append(path);
        return starts;
    }
};

const AppLocalizations& en() { return AppLocalizations::english(); }

} // namespace

namespace lumadrop {

// Named as the service's test: it sets the service's values directly.
class TestUpdate : public QObject {
    Q_OBJECT

    QTemporaryDir _temp;

    WinUpdateService::Options options() {
        WinUpdateService::Options o;
        o.host = kHost;
        o.currentVersion = QStringLiteral("1.0.1+21");
        // The services of all tests share this temporary folder, which goes away with the test
        // object.
        o.downloadDir = _temp.path();
        return o;
    }

private Q_SLOTS:
    // Which row shows, first match winning, with its texts and controls.
    void rows_data() {
        QTest::addColumn<QString>("version"); // empty: nothing available
        QTest::addColumn<double>("progress"); // -1: no download runs
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<QString>("icon");
        const QString avail = QStringLiteral("Lumadrop 1.2.0+30 is available");
        const QString after = QStringLiteral("Finish the transfer to update.");
        QTest::newRow("nothing") << "" << -1.0 << false << false << "" << false << Row::hidden << ""
                                 << "" << false << false << "";
        QTest::newRow("dismissed") << "1.2.0+30" << -1.0 << false << false << "1.2.0+30" << false << Row::hidden << ""
                                   << "" << false << false << "";
        // A dismissal matches the whole version string: 1.2.0 was dismissed, but 1.2.0+30 carries
        // a build part and is still offered.
        QTest::newRow("another version was dismissed")
            << "1.2.0+30" << -1.0 << false << false << "1.2.0" << false << Row::available << avail << "Update" << true
            << true << "download";
        QTest::newRow("offered") << "1.2.0+30" << -1.0 << false << false << "" << false << Row::available << avail
                                 << "Update" << true << true << "download";
        QTest::newRow("offered, transfer busy")
            << "1.2.0+30" << -1.0 << false << true << "" << false << Row::availableBusy
            << avail + QStringLiteral(" \u00B7 ") + after << "Update" << false << true << "download";
        QTest::newRow("download starts") << "1.2.0+30" << 0.0 << false << false << "" << false << Row::downloading
                                         << "Downloading update… 0%"
                                         << "" << false << false << "download";
        // 0.425 is 42.5 %, shown as 43 %, while the 42.49 % of the next case gives 42 %. Busy and
        // failed are both set here too, so the case also proves that a running download wins over
        // them.
        QTest::newRow("half a percent rounds up")
            << "1.2.0+30" << 0.425 << false << true << "" << true << Row::downloading << "Downloading update… 43%"
            << "" << false << false << "download";
        QTest::newRow("just under half rounds down")
            << "1.2.0+30" << 0.4249 << false << false << "" << false << Row::downloading << "Downloading update… 42%"
            << "" << false << false << "download";
        QTest::newRow("downloaded") << "1.2.0+30" << -1.0 << true << false << "" << false << Row::ready
                                    << "Update downloaded."
                                    << "Restart" << true << true << "restart";
        QTest::newRow("downloaded, transfer busy")
            << "1.2.0+30" << -1.0 << true << true << "" << false << Row::readyBusy << "Update downloaded. " + after
            << "Restart" << false << true << "restart";
        QTest::newRow("download failed") << "1.2.0+30" << -1.0 << false << false << "" << true << Row::failed
                                         << "Couldn\u2019t download the update."
                                         << "Download" << true << true << "download";
        // Failure outranks busy, and the button stays enabled: on this row it opens the release
        // page, as updateButton shows, rather than restarting the app.
        QTest::newRow("failed while busy")
            << "1.2.0+30" << -1.0 << false << true << "" << true << Row::failed << "Couldn\u2019t download the update."
            << "Download" << true << true << "download";
        QTest::newRow("installer start failed")
            << "1.2.0+30" << -1.0 << true << false << "" << true << Row::failed << "Couldn\u2019t download the update."
            << "Download" << true << true << "download";
    }
    void rows() {
        QFETCH(QString, version);
        QFETCH(double, progress);
        QFETCH(bool, ready);
        QFETCH(bool, busy);
        QFETCH(QString, dismissed);
        QFETCH(bool, failed);
        Inputs inputs;
        if (!version.isEmpty())
            inputs.available = info(version);
        // A negative value leaves the optional empty. Zero must pass through, as a download at 0 %
        // already has its own row.
        if (progress >= 0)
            inputs.progress = progress;
        inputs.installerReady = ready;
        inputs.transferBusy = busy;
        const auto view = UpdateBannerController::view(
            inputs, dismissed.isEmpty() ? std::nullopt : std::optional<QString>(dismissed), failed, en());
        QTEST(view.row, "row");
        QTEST(view.text, "text");
        QTEST(view.button, "button");
        QTEST(view.buttonEnabled, "enabled");
        QTEST(view.closable, "closable");
        QTEST(view.icon, "icon");
        QCOMPARE(view.progress.has_value(), view.row == Row::downloading);
    }

    void rowsFollowTheLanguage() {
        Inputs inputs;
        inputs.available = info("1.2.0");
        inputs.installerReady = true;
        inputs.transferBusy = true;
        const AppLocalizations& de = AppLocalizations::catalogueFor(u"de");
        const auto view = UpdateBannerController::view(inputs, std::nullopt, false, de);
        QCOMPARE(view.text, de.wuReady() + " " + de.wuAfterTransfer());
        QCOMPARE(view.button, de.wuRestart());
        // Without this check the comparisons above would also pass if the German catalogue fell
        // back to English.
        QVERIFY(view.text != UpdateBannerController::view(inputs, std::nullopt, false, en()).text);
    }

    // Beside the dock while a card of the least width fits between the left inset and the dock, narrowed to
    // what is left there; else above the dock at its full width (the window's less the insets).
    void placement_data() {
        QTest::addColumn<double>("dockLeft");
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<double>("width");
        // The rows fit a card of min(380, dockLeft - 32) beside the dock, with 300 as the least:
        // 332 gives 300 and 410 gives 378, while 800 is capped at 380. Here 220 leaves only 188,
        // so the card goes above, where 760 - 40 is more than the full 380.
        QTest::newRow("760: above") << 220.0 << 760.0 << false << 380.0;
        QTest::newRow("least width beside") << 332.0 << 984.0 << true << 300.0;
        // One pixel less leaves 299, which is under the least width, so the card moves above and
        // gets its full width back.
        QTest::newRow("just short of it") << 331.0 << 982.0 << false << 380.0;
        QTest::newRow("1140: narrowed") << 410.0 << 1140.0 << true << 378.0;
        QTest::newRow("wide: full width") << 800.0 << 1920.0 << true << 380.0;
        // Above the dock the window sets the limit: 300 - 40 = 260, so the least width of 300
        // applies only beside the dock.
        QTest::newRow("narrower than a card") << 0.0 << 300.0 << false << 260.0;
    }
    void placement() {
        QFETCH(double, dockLeft);
        QFETCH(double, windowWidth);
        QFETCH(bool, beside);
        QFETCH(double, width);
        QCOMPARE(UpdateBannerController::fitsBeside(dockLeft), beside);
        QCOMPARE(UpdateBannerController::cardWidth(dockLeft, windowWidth), width);
    }

    // Dismissing 1.2.0 hides the card until another version is offered.
    void dismissalLastsForItsVersion() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        UpdateBannerController banner(&service, nullptr, nullptr, nullptr, &en());
        QVERIFY(!banner.shown());
        service._setAvailable(info("1.2.0"));
        QCOMPARE(banner.row(), Row::available);
        banner.dismiss();
        QVERIFY(!banner.shown());
        // Offering the same version again must not undo the dismissal, which is tied to the
        // version and not to the offer object.
        service._setAvailable(info("1.2.0"));
        QVERIFY(!banner.shown());
        service._setAvailable(info("1.2.1"));
        QCOMPARE(banner.row(), Row::available);
        QCOMPARE(banner.text(), QStringLiteral("Lumadrop 1.2.1 is available"));
    }

    // The card follows the service: progress, then the verified installer, then the restart.
    void followsTheServiceToTheRestart() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        int quits = 0;
        WinUpdateActions actions(service, {}, [&] { ++quits; });
        UpdateBannerController banner(&service, &actions, nullptr, nullptr, &en());
        service._setAvailable(info("1.2.0"));
        service._setProgress(0.5);
        QCOMPARE(banner.row(), Row::downloading);
        QCOMPARE(banner.progress(), 0.5);
        QVERIFY(!banner.closable());

        const QString path = service.newInstallerPath("1.2.0");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Setting the fields directly notifies nobody, so the change signal is emitted by hand
        // below. The file is empty, so a size of 0 and the SHA-256 of no bytes describe exactly
        // what is on disk.
        service._downloadedInstaller = path;
        service._installerSize = 0;
        service._installerSha256 =
            QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex());
        Q_EMIT service.downloadedInstallerChanged();
        service._setProgress(std::nullopt);
        QCOMPARE(banner.row(), Row::ready);

        // A transfer starts while the card shows: the restart waits, and pressing it does nothing.
        Inputs busy;
        busy.available = service.available();
        busy.installerReady = true;
        busy.transferBusy = true;
        // This card has no service. Its inputs come only from show(), so a busy transfer can be
        // put in by hand while the first card still follows the service.
        UpdateBannerController shown(nullptr, &actions, nullptr, nullptr, &en());
        shown.show(busy);
        QCOMPARE(shown.row(), Row::readyBusy);
        QVERIFY(!shown.buttonEnabled());
        shown.activate();
        QVERIFY(launcher.launched.isEmpty());
        busy.transferBusy = false;
        shown.show(busy);
        QVERIFY(shown.buttonEnabled());

        // The installer cannot start: the card offers the release page instead.
        launcher.starts = false;
        banner.activate();
        // The launch and its outcome may come after activate() returns, so these checks run the
        // event loop until they hold. The failed attempt is recorded too, but no quit may follow
        // it.
        QTRY_COMPARE(launcher.launched, QStringList{path});
        QCOMPARE(quits, 0);
        QTRY_COMPARE(banner.row(), Row::failed);
        QCOMPARE(banner.buttonText(), QStringLiteral("Download"));

        // In a fresh card it starts, and the app quits.
        launcher.starts = true;
        // The failure belongs to the card that saw it: a new controller on the same service starts
        // without it and offers the restart again.
        UpdateBannerController again(&service, &actions, nullptr, nullptr, &en());
        again.activate();
        QTRY_COMPARE(launcher.launched.size(), 2);
        QCOMPARE(quits, 1);
        QCOMPARE(again.row(), Row::ready);
    }

    // "Update" without a verified installer opens the release page and stays on the offer; a failed
    // download turns the card to "Couldn’t download…" whose button opens the release page.
    void updateButton() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        QList<QUrl> opened;
        WinUpdateActions actions(service, [&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        UpdateBannerController banner(&service, &actions, nullptr, nullptr, &en());
        // This manifest has no installer, so the button has nothing to download and goes straight
        // to the release page.
        service._setAvailable(info("1.2.0", false));
        banner.activate();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://127.0.0.1/releases/1.2.0")});
        QCOMPARE(banner.row(), Row::available);

        // Nothing listens on loopback's 443 here: the download fails.
        service._setAvailable(info("1.2.1"));
        // This offer has an installer, so the same button starts a download instead of opening a
        // page. The failure arrives through the event loop, hence the waiting comparison.
        banner.activate();
        QTRY_COMPARE(banner.row(), Row::failed);
        QVERIFY(!service.downloading());
        banner.activate();
        QCOMPARE(opened.last(), QUrl("https://127.0.0.1/releases/1.2.1"));
        // Opening the page does not clear the failure, so the button can be pressed again.
        QCOMPARE(banner.row(), Row::failed);
    }
};

} // namespace lumadrop

QTEST_MAIN(lumadrop::TestUpdate)
#include "tst_updatebanner.moc"
