/*
 * Drives the settings screen's controller, the about card's update controller and a few helpers
 * beside them, and compares what they show, store, announce and report with fixed expectations.
 * The fixture builds the controller over real setting holders and a running discovery service, and
 * records notices and desktop calls as strings that whole lists can be compared with. The update
 * card gets a fake source instead, whose state the test changes and whose check result it delivers
 * by hand. Most tests are tables: a data slot names the input and the expected result, and the
 * slot of the same name runs once per row on fresh objects. A store can be made to fail after
 * construction, so the fixture's own seeding still succeeds.
 */
#include "core/VirtualClock.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceColorNotifier.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "l10n/AppLocalizations.h"
#include "platform/linux/LinuxStartupRegistration.h"
#include "receive/KnownDevice.h"
#include "receive/KnownDevicesService.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "settings/AccentColorNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/PreferenceKeys.h"
#include "ui/AboutUpdateController.h"
#include "ui/FirewallTool.h"
#include "ui/LanguageList.h"
#include "ui/SettingsScreenController.h"

#include "FakeDiscoveryNetwork.h"
#include "FakeInterfaceAddressSource.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// Eight parts, so the trusted-devices list shortens it to AB:CD:…:89:EF, while copying puts the
// full text on the clipboard.
const QString kFingerprint = QStringLiteral("AB:CD:01:23:45:67:89:EF");

// The screen on real holders over in-memory stores, a real discovery service on a fake network, the
// autostart entry in a temporary config folder and a desktop whose every facility can be made to fail.
struct Screen {
    // The order matters: stored values and the address come first, then the holders load, then
    // discovery starts, and the controller is built last over state that has settled. An empty
    // fingerprint or an empty host stands for a build without one.
    explicit Screen(QString fingerprint = kFingerprint, QString webHost = QStringLiteral("lumadrop.example")) {
        // A known name and colour must be stored before the holders load; the rename and colour
        // tests compare against SWIFT-TIGER and index 0.
        preferences.setString(DeviceNameUtils::kNameKey, QStringLiteral("SWIFT-TIGER"));
        preferences.setInt(DeviceNameUtils::kColorKey, 0);
        secrets.open([](Result<void>) {});
        // The address has to be there before discovery starts below, since the service is given
        // this source for its interfaces.
        interfaces.addresses = {QStringLiteral("192.168.1.10")};
        QCoreApplication::processEvents(); // the name and colour holders load
        discovery->start();
        // Lets work queued by the start run here, so the announcements it causes are already
        // counted when a test takes its baseline.
        QCoreApplication::processEvents();

        // Each of these four functions records its call before it returns the result, so a
        // facility that fails still shows in the call list. The failure flag is read at call time,
        // so a test can set it after the fixture is built.
        desktop.openFolder = [this](const QString& folder) {
            calls << QStringLiteral("folder ") + folder;
            return !failDesktop;
        };
        desktop.openUrl = [this](const QUrl& address) {
            calls << QStringLiteral("url ") + address.toString();
            return !failDesktop;
        };
        desktop.copyText = [this](const QString& text) {
            calls << QStringLiteral("copy ") + text;
            return !failDesktop;
        };
        desktop.startProgram = [this](const QString& program, const QStringList& arguments) {
            // The arguments are joined after the program with single spaces; with an empty
            // argument list, as here, the record is just "start /usr/bin/gufw" with no trailing
            // space.
            calls << (QStringList{QStringLiteral("start"), program} + arguments).join(u' ');
            return !failDesktop;
        };
        // The save folder lies inside the temporary directory, so opening it creates nothing
        // outside the test's own files.
        SettingsScreenController::Loaded loaded{QStringLiteral("1.0.1"), fingerprint, temp.path() + "/Lumadrop",
                                                webHost, std::pair(QStringLiteral("/usr/bin/gufw"), QStringList())};
        // The controller is handed plain pointers to the holders, which are members of this
        // fixture and have to live as long as it does.
        screen = std::make_unique<SettingsScreenController>(
            SettingsScreenController::Holders{&general, &language, &accent, &appearance, &deviceName, &deviceColor,
                                              &names, discovery.get(), &trusted, &autoAccept, &preferences},
            loaded, desktop, &AppLocalizations::english());
        // Notices are kept as "tone: message", the form the tables use, for example "success:
        // Device name saved."
        QObject::connect(screen.get(), &SettingsScreenController::notice,
                         [this](const QString& message, const QString& tone, int ms) {
                             // Errors stay for 4000 ms and other tones for 2000 ms, checked here
                             // for each notice the fixture sees. A mismatch fails the test and
                             // leaves the lambda, so that notice is not added to the list either.
                             QCOMPARE(ms, tone == QLatin1String("error") ? 4000 : 2000);
                             notices << tone + QStringLiteral(": ") + message;
                         });
    }

    // What peers hear next.
    QByteArray lastAnnouncement() const { return network.sent.isEmpty() ? QByteArray() : network.sent.last().datagram; }
    // Matches the config folder given to the startup registration below, so a test can look at the
    // file itself and not just at the switch.
    QString autostartEntry() const { return temp.path() + QStringLiteral("/config/autostart/lumadrop.desktop"); }
    // Both stores switch together, so a test need not know which one a setting is kept in. Call it
    // after construction, because the constructor writes the starting name and colour.
    void failWrites(bool fail) {
        preferences.setFailWrites(fail);
        secrets.setFailWrites(fail);
    }

    // Members are built in the order they are declared and destroyed in reverse. Each holder
    // therefore comes after the stores it refers to, and the controller comes near the end so that
    // it goes before the holders it points to. Keep that order when adding a member.
    TempDir temp;
    VirtualClock clock;
    InMemoryPreferencesStore preferences;
    InMemoryEncryptedStore secrets;
    LinuxStartupRegistration startup{temp.path() + QStringLiteral("/config"), QStringLiteral("/opt/lumadrop/lumadrop")};
    GeneralPrefsNotifier general{preferences, startup};
    LanguageNotifier language{preferences};
    AccentColorNotifier accent{preferences};
    WinAppearanceNotifier appearance{preferences, nullptr};
    DeviceNameUtils names{preferences};
    DeviceNameNotifier deviceName{names};
    DeviceColorNotifier deviceColor{names};
    TlsCertService identity{secrets, clock};
    FakeInterfaceAddressSource interfaces;
    FakeDiscoveryNetwork network;
    // Created with the members but started in the constructor's body, once the address is set and
    // the holders have loaded.
    std::unique_ptr<WinDiscoveryService> discovery = std::make_unique<WinDiscoveryService>(
        clock, names, identity, interfaces, WinDiscoveryService::Options{}, network.factory());
    KnownDevicesService known{secrets, preferences};
    WinTrustedDevicesNotifier trusted{known};
    WinAutoAcceptNotifier autoAccept{preferences};
    SettingsDesktop desktop;
    // Makes the four desktop functions report failure while it is true; the stores have their own
    // switch.
    bool failDesktop = false;
    // Empty until the end of the constructor, because the controller needs the filled desktop
    // functions and the loaded holders.
    std::unique_ptr<SettingsScreenController> screen;
    QStringList notices;
    QStringList calls;
};

// The update service as the about card sees it, driven by the test.
class FakeUpdates : public UpdateCardSource {
public:
    QString updateHost() const override { return host; }
    std::optional<Offer> available() const override { return offer; }
    std::optional<double> downloadProgress() const override { return progress; }
    bool installerDownloaded() const override { return downloaded; }
    bool transferBusy() const override { return busy; }
    // The answer is held back, so a test can look at the card while it is checking and then choose
    // the result by calling the stored function. A further check replaces the stored function.
    void checkForUpdate(std::function<void(CheckResult)> done) override {
        ++checks;
        pendingCheck = std::move(done);
    }
    // Unlike the check, this answers before it returns, with whatever result the test has set;
    // restarting works the same way.
    void download(std::function<void(bool)> done) override {
        ++downloads;
        done(downloadWorks);
    }
    void restart(std::function<void(RestartResult)> done) override {
        ++restarts;
        done(restartResult);
    }
    // Applies a group of changes and signals once at the end, so the card sees them together and
    // never a half-made state. Fields that only matter for a later answer, such as the restart
    // result, can be written directly without a signal.
    void set(const std::function<void(FakeUpdates&)>& change) {
        change(*this);
        Q_EMIT changed();
    }

    QString host = QStringLiteral("lumadrop.example");
    std::optional<Offer> offer;
    // A fraction, not a percentage: 0.425 is shown as 43%. Empty means that no download is
    // running.
    std::optional<double> progress;
    bool downloaded = false;
    bool busy = false;
    bool downloadWorks = true;
    RestartResult restartResult = RestartResult::Started;
    int checks = 0;
    int downloads = 0;
    int restarts = 0;
    std::function<void(CheckResult)> pendingCheck;
};

// Puts the whole visible state of the card in one string, so a single comparison covers it. The
// parts are status, text, tone, button label and on or off; an idle card without text gives
// "idle||idle|Check for updates|on". The five texts are filled in with one call, so a percent sign
// inside a status text is not taken for a placeholder.
QString cardLine(const AboutUpdateController& card) {
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(card.status(), card.statusText(), card.statusTone(), card.buttonLabel(),
             card.buttonEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
}

// Creates missing parent folders and replaces the content of a file that is already there, which
// the firewall test relies on to rewrite its desktop entry. A failed open marks the test as failed
// but returns from this helper only, so the caller goes on.
void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// Each test, and each row of a table, makes its own fixture, so stores, notices and recorded calls
// start fresh and the order of the tests does not matter.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row that stores something: its value after a working and a failing store, and the notice.
    void rowsStoreOrSayWhyNot_data() {
        // The row column picks a branch in the test below. The value expected afterwards is the
        // one on show, not the one asked for, and an empty notice means that none may appear.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<QString>("notice");
        const QString saveFailed = QStringLiteral("error: Couldn’t save that setting. Please try again.");
        QTest::newRow("sound") << "sound" << false << QVariant(false) << "";
        QTest::newRow("sound, store fails: the switch moves back") << "sound" << true << QVariant(true) << saveFailed;
        QTest::newRow("auto-accept") << "autoAccept" << false << QVariant(true) << "";
        QTest::newRow("auto-accept, store fails") << "autoAccept" << true << QVariant(false) << saveFailed;
        QTest::newRow("live background") << "liveBackground" << false << QVariant(false) << "";
        QTest::newRow("live background, store fails") << "liveBackground" << true << QVariant(true) << saveFailed;
        QTest::newRow("motion strength") << "motionStrength" << false << QVariant("vivid") << "";
        QTest::newRow("motion strength, store fails") << "motionStrength" << true << QVariant("balanced") << saveFailed;
        QTest::newRow("reduce motion") << "reduceMotion" << false << QVariant(true) << "";
        QTest::newRow("reduce motion, store fails") << "reduceMotion" << true << QVariant(false) << saveFailed;
        // The colour is compared as the stored index, a qint64, so the expected value is given
        // that type too. Purple is index 1, and the fixture starts at 0.
        QTest::newRow("device colour") << "deviceColor" << false << QVariant(qint64(1)) << "";
        QTest::newRow("device colour, store fails") << "deviceColor" << true << QVariant(qint64(0)) << saveFailed;
        QTest::newRow("save folder") << "saveFolder" << false << QVariant("/srv/inbox")
                                     << "success: Save location updated.";
        // The default folder lies in a temporary directory whose path is known only at run time,
        // so a marker stands for it here and the test puts the same marker in its result.
        QTest::newRow("save folder, store fails") << "saveFolder" << true << QVariant("<default>") << saveFailed;
        // Not reported: the holder keeps the new value for this run.
        QTest::newRow("close to tray, store fails") << "closeToTray" << true << QVariant(false) << "";
        // The switch shows off and cannot be used; the stored choice is back with the tray.
        QTest::newRow("close to tray without a tray") << "closeToTrayNoTray" << false << QVariant(false) << "";
        QTest::newRow("open after receiving, store fails") << "openOnComplete" << true << QVariant(false) << "";
        QTest::newRow("file size warning, store fails") << "fileSizeWarning" << true << QVariant("1 GB") << "";
    }
    void rowsStoreOrSayWhyNot() {
        QFETCH(QString, row);
        QFETCH(bool, fail);
        QFETCH(QVariant, after);
        QFETCH(QString, notice);
        Screen s;
        SettingsScreenController& screen = *s.screen;
        // Read before the change, so the test can tell afterwards whether the folder went back to
        // it.
        const QString defaultFolder = screen.saveFolderShown();
        // Switched on only now, after the fixture has seeded its stores and loaded the holders.
        s.failWrites(fail);
        QVariant value;
        if (row == "sound") {
            screen.setSoundEnabled(false);
            value = screen.soundEnabled();
            // The stored choice must agree with the switch. With a working store both are false;
            // with a failing one no false was stored, so this side gives true, and the switch has
            // to be back at true as well.
            QCOMPARE(s.preferences.getBool(PreferenceKeys::kNotificationSound).value_or(true), value.toBool());
        } else if (row == "autoAccept") {
            screen.setAutoAccept(true);
            value = screen.autoAccept();
        } else if (row == "liveBackground") {
            screen.setLiveBackground(false);
            value = screen.liveBackground();
        } else if (row == "motionStrength") {
            screen.chooseMotionStrength("vivid");
            value = screen.motionStrength();
        } else if (row == "reduceMotion") {
            screen.setReduceMotion(true);
            value = screen.reduceMotion();
        } else if (row == "deviceColor") {
            screen.setDeviceColor("Purple");
            // Taken from the holder, as the row expects an index, while the controller is checked
            // by the accent's name.
            value = s.deviceColor.state();
            QCOMPARE(screen.accent(), QStringLiteral("Purple")); // the accent changes in any case
        } else if (row == "saveFolder") {
            screen.saveFolderPicked("/srv/inbox");
            value = screen.saveFolderShown() == defaultFolder ? QStringLiteral("<default>") : screen.saveFolderShown();
        } else if (row == "closeToTray") {
            screen.setCloseToTray(false);
            value = screen.closeToTray();
        } else if (row == "closeToTrayNoTray") {
            // The spies are set up before the tray goes away, so both the loss and the return are
            // counted.
            QSignalSpy available(&screen, &SettingsScreenController::trayAvailableChanged);
            QSignalSpy hint(&screen, &SettingsScreenController::closeToTrayHintChanged);
            screen.setTrayAvailable(false);
            QVERIFY(!screen.trayAvailable());
            QCOMPARE(screen.closeToTrayHint(), QStringLiteral("This desktop has no tray, so closing quits."));
            screen.setCloseToTray(false);
            // Without a tray the attempt to switch off writes nothing, so the preference stays
            // unset. That is why the switch can show on again once the tray is back.
            QCOMPARE(s.preferences.getBool(PreferenceKeys::kCloseToTray), std::nullopt);
            value = screen.closeToTray();
            screen.setTrayAvailable(true);
            QVERIFY(screen.closeToTray());
            QCOMPARE(screen.closeToTrayHint(), AppLocalizations::english().ntCloseToTraySub());
            // One signal for losing the tray and one for its return; the refused change in between
            // adds none.
            QCOMPARE(available.count(), 2);
            QCOMPARE(hint.count(), 2);
        } else if (row == "openOnComplete") {
            screen.setOpenOnComplete(false);
            value = screen.openOnComplete();
        } else if (row == "fileSizeWarning") {
            screen.chooseFileSizeWarning("1 GB");
            value = screen.fileSizeWarning();
        }
        // Shared by the branches above. A row name that matches no branch leaves the value
        // invalid, so it does not pass as one of the expected values.
        QCOMPARE(value, after);
        QCOMPARE(s.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
    }

    // Launch at login writes the autostart entry; an autostart folder that cannot be made refuses, and a
    // deleted entry reads back as off.
    void launchAtLogin() {
        Screen s;
        SettingsScreenController& screen = *s.screen;
        screen.setLaunchAtStartup(true);
        QVERIFY(screen.launchAtStartup());
        QVERIFY(QFileInfo::exists(s.autostartEntry()));
        QVERIFY(s.notices.isEmpty());

        // Removes the entry behind the controller's back, as a user might. Showing the screen
        // again reads the real state, turns the switch off and stores that as well.
        QFile::remove(s.autostartEntry());
        screen.shown();
        QVERIFY(!screen.launchAtStartup());
        QCOMPARE(s.preferences.getBool(PreferenceKeys::kLaunchAtStartup), std::optional<bool>(false));

        // A file where the autostart folder belongs.
        QDir(s.temp.path() + "/config/autostart").removeRecursively();
        // With a plain file at the folder's path, the folder cannot be created and the entry
        // cannot be written. The switch must stay off, and the list holds this one notice because
        // the earlier steps gave none.
        writeFile(s.temp.path() + "/config/autostart", "in the way");
        screen.setLaunchAtStartup(true);
        QVERIFY(!screen.launchAtStartup());
        QCOMPARE(s.notices, QStringList{"error: " + AppLocalizations::english().wsStartupFailed()});
    }

    // A stored "on" whose entry the user deleted loads as off and is not written again.
    void launchAtLoginLoadsWhatIsThere() {
        // Uses the holder without the screen fixture, because the stored "on" has to be in place
        // before the first load, and the fixture loads its holders while it is being built.
        TempDir temp;
        InMemoryPreferencesStore preferences;
        preferences.setBool(PreferenceKeys::kLaunchAtStartup, true);
        LinuxStartupRegistration startup(temp.path(), QStringLiteral("/opt/lumadrop/lumadrop"));
        GeneralPrefsNotifier general(preferences, startup);
        general.load();
        QVERIFY(!general.state().launchAtStartup);
        // The other half of the rule: loading must not bring back an entry that the user removed.
        QVERIFY(!QFileInfo::exists(startup.entryPath()));

        // Now the entry exists, and the preference is set again so that it says on whatever the
        // first load left there. With both in agreement, a new holder loads as on.
        QVERIFY(startup.setEnabled(true));
        preferences.setBool(PreferenceKeys::kLaunchAtStartup, true);
        GeneralPrefsNotifier again(preferences, startup);
        again.load();
        QVERIFY(again.state().launchAtStartup);
    }

    // The name column is what the device is called afterwards, so a row that expects SWIFT-TIGER
    // is one where nothing may change.
    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("failStore");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("trimmed") << "  NOVA  " << false << "NOVA"
                                 << "success: Device name saved.";
        QTest::newRow("only spaces") << "   " << false << "SWIFT-TIGER"
                                     << "";
        // The leading space is trimmed before the comparison, so this counts as the same name: no
        // notice and no restart of discovery.
        QTest::newRow("unchanged") << " SWIFT-TIGER" << false << "SWIFT-TIGER"
                                   << "";
        QTest::newRow("store fails") << "NOVA" << true << "SWIFT-TIGER"
                                     << "error: Couldn’t save that setting. Please try again.";
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(bool, failStore);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        Screen s;
        // Taken after the fixture's own start has sent its announcements, so only what the rename
        // sends counts as more.
        const qsizetype heard = s.network.sent.size();
        s.failWrites(failStore);
        s.screen->rename(typed);
        // The restarted discovery sends from the event loop, so the events have to run before the
        // sent datagrams are compared.
        QCoreApplication::processEvents();
        QCOMPARE(s.screen->deviceName(), name);
        QCOMPARE(s.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        // A new name goes out at once with the restarted discovery; otherwise nothing restarts.
        const bool renamed = name != QLatin1String("SWIFT-TIGER");
        QCOMPARE(s.network.sent.size() > heard, renamed);
        QVERIFY(s.discovery->isRunning());
        // Holds for each row: after a refused or empty rename the latest announcement still
        // carries SWIFT-TIGER, and after a good one it carries NOVA.
        QVERIFY(s.lastAnnouncement().contains(QByteArray("\"name\":\"" + name.toUtf8() + "\"")));
    }

    // Accents and announced colour indexes are not one to one: Emerald and Teal share index 3,
    // Blue and Light Blue share index 0. Discovery restarts when the index changes, not when only
    // the accent does.
    void deviceColour_data() {
        QTest::addColumn<QString>("fromAccent");
        QTest::addColumn<qint64>("fromIndex");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("the current accent: nothing") << "Blue" << qint64(0) << "Blue" << qint64(0) << false;
        QTest::newRow("Teal after Emerald: same index") << "Emerald" << qint64(3) << "Teal" << qint64(3) << false;
        QTest::newRow("Purple from Blue") << "Blue" << qint64(0) << "Purple" << qint64(1) << true;
        QTest::newRow("Light Blue from Amber") << "Amber" << qint64(2) << "Light Blue" << qint64(0) << true;
    }
    void deviceColour() {
        QFETCH(QString, fromAccent);
        QFETCH(qint64, fromIndex);
        QFETCH(QString, picked);
        QFETCH(qint64, index);
        QFETCH(bool, restarted);
        Screen s;
        // The starting accent and index go straight into the holders, so the controller's own
        // logic runs just once, for the pick under test. The two counts are taken after this.
        s.accent.set(fromAccent);
        QVERIFY(s.deviceColor.set(fromIndex).ok());
        const int sockets = s.network.created.size();
        const qsizetype heard = s.network.sent.size();
        s.screen->setDeviceColor(picked);
        QCoreApplication::processEvents();
        QCOMPARE(s.accent.state(), picked);
        QCOMPARE(s.deviceColor.state(), index);
        // New sockets show that discovery was really restarted, and the datagram count below shows
        // that peers were told.
        QCOMPARE(s.network.created.size() > sockets, restarted);
        QCOMPARE(s.network.sent.size() > heard, restarted);
        if (restarted)
            QVERIFY(s.lastAnnouncement().contains(QByteArray("\"color\":" + QByteArray::number(index))));
        QVERIFY(s.notices.isEmpty());
        // Six swatches are offered, and their labels name the colour for a screen reader, not just
        // the accent.
        const QVariantList swatches = s.screen->swatches();
        QCOMPARE(swatches.size(), 6);
        QCOMPARE(swatches.at(2).toMap().value("label").toString(), QStringLiteral("Teal device color"));
        // Checked by name and not by index. After picking Teal, only the Teal swatch may be
        // marked, although Emerald has the same index 3.
        for (const QVariant& swatch : swatches)
            QCOMPARE(swatch.toMap().value("checked").toBool(), swatch.toMap().value("name").toString() == picked);
    }

    void randomNamesFitTheField() {
        Screen s;
        // The names are random, so many are drawn; each has to fit the field's limit of 15.
        for (int i = 0; i < 200; ++i)
            QVERIFY(s.screen->randomName().size() <= 15);
        // Seventeen letters go in and the first fifteen come out; the last two, P and Q, are
        // dropped.
        QCOMPARE(SettingsScreenController::clampName("ABCDEFGHIJKLMNOPQ"), QStringLiteral("ABCDEFGHIJKLMNO"));
        // User-perceived characters: a flag is one, not two or four.
        const QString flags = QString("🇩🇪").repeated(16);
        // Sixteen flags are 64 UTF-16 units and the fifteen that remain are 60. A limit counted in
        // units would keep fewer than four flags and cut one apart.
        QCOMPARE(SettingsScreenController::clampName(flags), QString("🇩🇪").repeated(15));
    }

    // Desktop facilities that fail, and the picker.
    void desktopActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("notice");
        // The marker is replaced by the controller's real save folder when the row runs, because
        // that path is temporary.
        QTest::newRow("open folder") << "openFolder" << false << "folder <save>"
                                     << "";
        QTest::newRow("open folder fails") << "openFolder" << true << "folder <save>"
                                           << "error: Could not open folder.";
        QTest::newRow("copy fingerprint") << "copy" << false << "copy " + kFingerprint << "success: Fingerprint copied";
        QTest::newRow("clipboard fails") << "copy" << true << "copy " + kFingerprint
                                         << "error: Couldn’t save that setting. Please try again.";
        QTest::newRow("firewall") << "firewall" << false << "start /usr/bin/gufw"
                                  << "";
        QTest::newRow("firewall fails") << "firewall" << true << "start /usr/bin/gufw"
                                        << "error: Could not open link.";
        QTest::newRow("help link") << "link" << false << "url https://lumadrop.example/privacy"
                                   << "";
        QTest::newRow("help link fails") << "link" << true << "url https://lumadrop.example/privacy"
                                         << "error: Could not open link.";
        // The desktop functions play no part here, so the fail column stays false; the test
        // reports the picker's failure to the controller directly.
        QTest::newRow("picker fails") << "picker" << false << ""
                                      << "error: Couldn’t open the folder picker.";
        // A cancelled picker arrives as an empty path, which must neither change the folder nor
        // show a notice.
        QTest::newRow("picker cancelled") << "cancel" << false << ""
                                          << "";
    }
    void desktopActions() {
        QFETCH(QString, action);
        QFETCH(bool, fail);
        QFETCH(QString, call);
        QFETCH(QString, notice);
        Screen s;
        s.failDesktop = fail;
        SettingsScreenController& screen = *s.screen;
        if (action == "openFolder")
            screen.openSaveFolder();
        else if (action == "copy")
            screen.copyFingerprint();
        else if (action == "firewall")
            screen.openFirewallSettings();
        else if (action == "link")
            screen.openHelpLink("/privacy");
        else if (action == "picker")
            screen.saveFolderPickerFailed();
        else if (action == "cancel")
            screen.saveFolderPicked({});
        // Compares the whole list, so a second call or an unexpected one fails the row as well. An
        // empty expectation means that no call was made.
        QCOMPARE(s.calls,
                 call.isEmpty() ? QStringList() : QStringList{QString(call).replace("<save>", screen.saveFolder())});
        QCOMPARE(s.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        // Covers the failing row too: the folder is created even when the desktop then cannot show
        // it.
        if (action == "openFolder")
            QVERIFY(QFileInfo(screen.saveFolder()).isDir()); // made before it is opened
    }

    // With no fingerprint to copy, the action leaves the clipboard alone and stays silent, with
    // neither a success nor an error notice.
    void withoutFingerprint() {
        Screen s{QString()};
        s.screen->copyFingerprint();
        QVERIFY(s.calls.isEmpty());
        QVERIFY(s.notices.isEmpty());
    }

    // Covers the list from loading to clearing. One entry has no fingerprint, which must show as a
    // dash and not as an empty cell.
    void trustedDevicesDialog() {
        Screen s;
        for (const char* name : {"STUDIO", "KITCHEN", "OLD-ENTRY"})
            QVERIFY(
                s.known.add(knownDeviceEntry(name, name == QByteArray("OLD-ENTRY") ? QString() : kFingerprint)).ok());
        QCOMPARE(s.screen->trustedSummary(), QStringLiteral("None yet")); // until the list is refreshed
        s.screen->refreshTrusted();
        QCOMPARE(s.screen->trustedSummary(), QStringLiteral("3 remembered"));
        const QVariantList rows = s.screen->trustedDevices();
        // The entry added last comes first, so OLD-ENTRY is row 0 and KITCHEN row 1.
        QCOMPARE(rows.at(0).toMap().value("name").toString(), QStringLiteral("OLD-ENTRY"));
        QCOMPARE(rows.at(0).toMap().value("fingerprint").toString(), QStringLiteral("—"));
        QCOMPARE(rows.at(1).toMap().value("fingerprint").toString(), QStringLiteral("AB:CD:…:89:EF"));
        QCOMPARE(rows.at(1).toMap().value("removeLabel").toString(), QStringLiteral("Remove KITCHEN"));

        // The index refers to the rows read above, so 1 means KITCHEN. The checks that follow ask
        // the service itself whether that entry, and no other, is gone.
        s.screen->removeTrusted(1);
        QCOMPARE(s.screen->trustedSummary(), QStringLiteral("2 remembered"));
        QVERIFY(!s.known.contains(knownDeviceEntry("KITCHEN", kFingerprint)));
        QVERIFY(s.known.contains(knownDeviceEntry("STUDIO", kFingerprint)));

        s.screen->clearTrusted();
        QCOMPARE(s.screen->trustedSummary(), QStringLiteral("None yet"));
        QVERIFY(s.screen->trustedDevices().isEmpty());
        QVERIFY(s.notices.isEmpty());
    }

    void shortFingerprint_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // From five parts on, the first two and the last two are kept: AB:CD:EF:89:01 loses only
        // EF. With four parts nothing is left out, so the text stays as it is.
        QTest::newRow("five parts") << "AB:CD:EF:89:01"
                                    << "AB:CD:…:89:01";
        QTest::newRow("four parts stay whole") << "AB:CD:EF:89"
                                               << "AB:CD:EF:89";
        QTest::newRow("no colon") << "ABCDEF"
                                  << "ABCDEF";
    }
    void shortFingerprint() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(SettingsScreenController::shortFingerprint(text), shown);
    }

    void texts() {
        Screen s;
        SettingsScreenController& screen = *s.screen;
        QCOMPARE(screen.footerText(), QStringLiteral("v1.0.1  ·  Changes save automatically"));
        QCOMPARE(screen.versionLine(), QStringLiteral("Version 1.0.1"));
        QCOMPARE(screen.fileSizeWarningShown(), QStringLiteral("500 MB"));
        // Moves from the default of 500 MB to Off, to show that the text follows the choice.
        screen.chooseFileSizeWarning("Off");
        QCOMPARE(screen.fileSizeWarningShown(), QStringLiteral("Off"));
        QCOMPARE(screen.motionStrengthShown(), QStringLiteral("Balanced"));
        QCOMPARE(screen.languageName(), QStringLiteral("English"));
        // The choice is stored as the language code, while the screen shows the language's name in
        // its own script.
        screen.chooseLanguage("zh_TW");
        QCOMPARE(screen.languageName(), QStringLiteral("中文（繁體）"));
        QCOMPARE(s.preferences.getString(PreferenceKeys::kLanguage), std::optional<QString>("zh_TW"));
        // An empty name is set through the holder, past the controller's trimming, to reach the
        // fallback label.
        s.deviceName.rename(QString());
        QCOMPARE(screen.deviceNameShown(), AppLocalizations::english().wtThisPC());

        // A controller with empty holders, loaded values and desktop must still answer: the footer
        // drops the version, the folder shows an ellipsis and the firewall action is not offered.
        SettingsScreenController bare({}, {}, {}, &AppLocalizations::english());
        QCOMPARE(bare.footerText(), QStringLiteral("Changes save automatically"));
        QCOMPARE(bare.saveFolderShown(), QStringLiteral("…"));
        QVERIFY(!bare.firewallAvailable());
        QVERIFY(bare.versionLine().isEmpty());
        // Index 4 is accepted and 5 is not; an index out of range leaves the current category as
        // it was.
        bare.selectCategory(4);
        QCOMPARE(bare.category(), 4);
        bare.selectCategory(5);
        QCOMPARE(bare.category(), 4);
    }

    void languageSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("codes");
        // Case is ignored and names are searched as well as codes: "DE" finds the code de, and
        // also Dutch through "Nederlands".
        QTest::newRow("DE") << "DE" << QStringList{"de", "nl"};
        QTest::newRow("ñ") << "ñ" << QStringList{"es"};
        QTest::newRow("zh_tw") << "zh_tw" << QStringList{"zh_TW"};
        QTest::newRow("a name in its script") << "日本" << QStringList{"ja"};
        QTest::newRow("nothing") << "xyz" << QStringList();
    }
    void languageSearch() {
        QFETCH(QString, search);
        QFETCH(QStringList, codes);
        QCOMPARE(LanguageList::matching(search), codes);
        // An empty search filters nothing and returns the full list of 30, a number that has to
        // change when a language is added or removed.
        QCOMPARE(LanguageList::matching({}).size(), 30);
    }

    // Takes one card through checking, offer, download and restart. Each step starts from the
    // state the one before left, so the order matters and the counters and notices add up.
    void updateCard() {
        FakeUpdates updates;
        AboutUpdateController card(&updates, &AppLocalizations::english());
        QStringList notices;
        connect(&card, &AboutUpdateController::notice,
                [&](const QString& message, const QString& tone, int) { notices << tone + ": " + message; });
        QCOMPARE(cardLine(card), QStringLiteral("idle||idle|Check for updates|on"));

        // Two quick presses: one forced check.
        card.press();
        // The button is off while a check runs, and a press that arrives anyway is ignored.
        card.press();
        QCOMPARE(updates.checks, 1);
        QCOMPARE(cardLine(card), QStringLiteral("checking|Checking…|checking|Check for updates|off"));
        // Delivers the held answer, which ends the checking state and makes the button usable for
        // the next press.
        updates.pendingCheck(UpdateCardSource::CheckResult::UpToDate);
        QCOMPARE(cardLine(card), QStringLiteral("upToDate|You’re up to date|success|Check for updates|on"));
        card.press();
        updates.pendingCheck(UpdateCardSource::CheckResult::Error);
        QCOMPARE(
            cardLine(card),
            QStringLiteral("failed|Couldn’t check for updates. Check your connection.|failure|Check for updates|on"));

        // The service finds an offer on its own: the card follows.
        updates.set([](FakeUpdates& u) { u.offer = UpdateCardSource::Offer{"1.2.0+30", "1.2.0"}; });
        QCOMPARE(cardLine(card), QStringLiteral("available|Version 1.2.0 is available|accent|Update|on"));
        // A busy transfer turns the button off but leaves the offer on show.
        updates.set([](FakeUpdates& u) { u.busy = true; });
        QCOMPARE(cardLine(card), QStringLiteral("available|Version 1.2.0 is available|accent|Update|off"));
        updates.set([](FakeUpdates& u) {
            u.busy = false;
            u.downloadWorks = false;
        });
        // The fake reports the failed download at once, so the notice is already there when the
        // press returns.
        card.press();
        QCOMPARE(updates.downloads, 1);
        QCOMPARE(notices, QStringList{"error: Couldn’t download the update."});
        // 0.425 is 42.5 percent, shown rounded as 43%. The button stays off while the download
        // runs.
        updates.set([](FakeUpdates& u) { u.progress = 0.425; });
        QCOMPARE(cardLine(card), QStringLiteral("available|Downloading update… 43%|accent|Update|off"));
        // The installer is ready but a transfer is still running, so the card asks to finish it
        // first and the press below must not restart anything.
        updates.set([](FakeUpdates& u) {
            u.progress.reset();
            u.downloaded = true;
            u.busy = true;
        });
        QCOMPARE(cardLine(card),
                 QStringLiteral("available|Update downloaded. Finish the transfer to update.|accent|Restart|off"));
        card.press();
        QCOMPARE(updates.restarts, 0);
        updates.set([](FakeUpdates& u) {
            u.busy = false;
            u.restartResult = UpdateCardSource::RestartResult::Failed;
        });
        QCOMPARE(cardLine(card), QStringLiteral("available|Update downloaded.|accent|Restart|on"));
        // The restart is attempted this time and reported as failed, which adds the second notice.
        card.press();
        QCOMPARE(updates.restarts, 1);
        QCOMPARE(notices.size(), 2);
        // The installer changed on disk after its check: said plainly, nothing installed.
        updates.restartResult = UpdateCardSource::RestartResult::InstallerChanged;
        card.press();
        QCOMPARE(notices.last(),
                 QStringLiteral("error: The downloaded update failed its check, so nothing was installed."));
        // Still checking the installer is not an error, so the number of notices stays at three.
        updates.restartResult = UpdateCardSource::RestartResult::Checking;
        card.press();
        QCOMPARE(notices.size(), 3);

        // A card made while an offer is known starts on it.
        AboutUpdateController later(&updates, &AppLocalizations::english());
        QCOMPARE(later.status(), QStringLiteral("available"));
    }

    // One update host shows the update button and the help links; a build without one says where updates
    // come from instead of failing a check, and its links open nothing.
    void updatesFollowTheHost_data() {
        // The last three columns give the card's line, how many checks one press starts and which
        // links are opened.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("checks");
        QTest::addColumn<QStringList>("calls");
        const QString packaged =
            QStringLiteral("idle|Updates come from your package manager|idle|Check for updates|off");
        QTest::newRow("no host") << QString() << true << packaged << 0 << QStringList();
        // A missing service must look the same as a service without a host, so both rows expect
        // the same line.
        QTest::newRow("no update service") << QString() << false << packaged << 0 << QStringList();
        QTest::newRow("host") << QStringLiteral("lumadrop.example") << true
                              << QStringLiteral("idle||idle|Check for updates|on") << 1
                              << QStringList{"url https://lumadrop.example/privacy"};
    }
    void updatesFollowTheHost() {
        QFETCH(QString, host);
        QFETCH(bool, withSource);
        QFETCH(QString, line);
        QFETCH(int, checks);
        QFETCH(QStringList, calls);
        FakeUpdates updates;
        updates.host = host;
        // A null source is a valid argument: the card then says where updates come from and starts
        // no checks.
        AboutUpdateController card(withSource ? &updates : nullptr, &AppLocalizations::english());
        QCOMPARE(cardLine(card), line);
        QCOMPARE(card.updatesOffered(), !host.isEmpty());
        // Pressed in each row; without a host the button is off, so the press must start nothing.
        card.press();
        QCOMPARE(updates.checks, checks);
        // An answer can be delivered only if a check was started, since otherwise the stored
        // function is empty and calling it would throw.
        if (checks > 0) {
            // A host that cannot be reached is the one case that speaks of the connection.
            updates.pendingCheck(UpdateCardSource::CheckResult::Error);
            QCOMPARE(card.statusText(), QStringLiteral("Couldn’t check for updates. Check your connection."));
        } else {
            QCOMPARE(cardLine(card), line);
        }

        // The screen gets the host on its own, apart from the card, so the help links are checked
        // here through a second object with the same value.
        Screen s{kFingerprint, host};
        QCOMPARE(s.screen->helpLinksShown(), !host.isEmpty());
        s.screen->openHelpLink("/privacy");
        QCOMPARE(s.calls, calls);
        // Opening a link without a host does nothing and is not reported as an error.
        QVERIFY(s.notices.isEmpty());
    }

    // The firewall tool: the desktop entry's program first, then the program on PATH; none when neither.
    void firewallTool() {
        // The program and data folders are passed in, so the result does not depend on what the
        // machine running the test has installed.
        TempDir temp;
        const QString bin = temp.path() + "/bin";
        const QString share = temp.path() + "/share";
        QDir().mkpath(bin);
        QDir().mkpath(share);
        // Both folders exist but are empty, so no tool is found.
        QVERIFY(!FirewallTool({bin}, {share}).find());

        writeFile(bin + "/gufw", "#!/bin/sh\n", true);
        // There is no desktop entry yet, so gufw is found by its file in the program folder.
        QCOMPARE(FirewallTool({bin}, {share}).find()->program, bin + "/gufw");

        // firewall-config is preferred; its entry names a launcher under another name.
        writeFile(bin + "/firewall-config-launcher", "#!/bin/sh\n", true);
        writeFile(share + "/applications/firewall-config.desktop",
                  "[Desktop Entry]\nName=Firewall\nExec=firewall-config-launcher --page apps\nType=Application\n");
        // Only the first word of the Exec line is the program, looked up in the program folder;
        // "--page apps" is not part of it. gufw is still there and comes second.
        QCOMPARE(FirewallTool({bin}, {share}).find()->program, bin + "/firewall-config-launcher");

        // An entry whose program is not installed does not count.
        writeFile(share + "/applications/firewall-config.desktop", "[Desktop Entry]\nExec=/nowhere/firewall-config\n");
        // The entry was just overwritten with a program that does not exist, so the search passes
        // over firewall-config and falls back to gufw.
        QCOMPARE(FirewallTool({bin}, {share}).find()->program, bin + "/gufw");
        // Reading the entry only returns what its Exec line names; whether that program is
        // installed is decided in the search above.
        QCOMPARE(FirewallTool::execProgram(share + "/applications/firewall-config.desktop"),
                 QStringLiteral("/nowhere/firewall-config"));
    }
};

// Supplies main() with an application object, which the event processing in the fixture needs, and
// runs the test slots. The moc output is included after it because the test class is declared in
// this source file and not in a header.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
