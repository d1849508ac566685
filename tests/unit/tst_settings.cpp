#include "platform/StartupRegistration.h"
#include "platform/SystemMotionSetting.h"
#include "settings/AccentColorNotifier.h"
#include "settings/AccentPalette.h"
#include "settings/DensityNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "settings/WinAppearanceNotifier.h"
#include "settings/WinHistoryRetirementService.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace lumadrop;

namespace {

// Start-at-login double: records each request and answers as told.
class RecordingStartup : public StartupRegistration {
public:
    bool answer = true;
    std::vector<bool> calls;
    bool setEnabled(bool enable) override {
        calls.push_back(enable);
        return answer;
    }
};

// The system's motion setting as a test decides it; with holdAnswer the answer waits for answer().
class ScriptedMotion : public SystemMotionSetting {
public:
    bool disabled = false;
    bool holdAnswer = false;
    std::function<void(bool)> pending;
    void queryAnimationsDisabled(std::function<void(bool)> done) override {
        if (holdAnswer)
            pending = std::move(done);
        else
            done(disabled);
    }
    void answer() {
        auto done = std::move(pending);
        pending = nullptr;
        done(disabled);
    }
};

struct Fixture {
    InMemoryPreferencesStore store;
    RecordingStartup startup;
    ScriptedMotion motion;
};

QString k(const char* key) { return QString::fromLatin1(key); }

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyStoreGivesDefaultsAndWritesNothing() {
        Fixture f;
        GeneralPrefsNotifier general(f.store, f.startup);
        LanguageNotifier language(f.store);
        ThemeModeNotifier theme(f.store);
        AccentColorNotifier accent(f.store);
        DensityNotifier density(f.store);
        WinAppearanceNotifier appearance(f.store, &f.motion);
        general.load();
        language.load();
        theme.load();
        accent.load();
        density.load();
        appearance.load();

        QCOMPARE(f.store.writeCount(), 0);
        QVERIFY(f.startup.calls.empty());
        QCOMPARE(general.state(), GeneralPrefs());
        QCOMPARE(general.state().defaultTransferMode, QString("Auto-detect"));
        QCOMPARE(general.state().fileSizeWarning, QString("500 MB"));
        QVERIFY(!general.state().launchAtStartup);
        QVERIFY(general.state().openOnComplete);
        QVERIFY(general.state().closeToTray);
        QCOMPARE(language.state().code(), QString("en"));
        QCOMPARE(theme.state(), ThemeMode::Dark);
        QCOMPARE(accent.state(), QString("Blue"));
        QCOMPARE(density.state(), QString("Comfortable"));
        QCOMPARE(density.visualDensity(), VisualDensity::comfortable());
        QVERIFY(appearance.isLoaded());
        QCOMPARE(appearance.state(), WinAppearancePrefs());
        QVERIFY(appearance.state().liveBackground);
        QCOMPARE(appearance.state().motionStrength, WinMotionStrength::Balanced);
        QVERIFY(!appearance.state().reduceMotionOverride);
        QVERIFY(!appearance.state().effectiveReduceMotion());
    }

    void accentLoad_data() {
        QTest::addColumn<QVariant>("stored"); // invalid = absent
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QVariant>("storedAfter");
        QTest::newRow("retired Red") << QVariant("Red") << "Light Blue" << QVariant("Light Blue");
        QTest::newRow("unknown Green") << QVariant("Green") << "Blue" << QVariant("Blue");
        QTest::newRow("absent stays absent") << QVariant() << "Blue" << QVariant();
        QTest::newRow("palette name kept") << QVariant("Teal") << "Teal" << QVariant("Teal");
        QTest::newRow("case matters") << QVariant("amber") << "Blue" << QVariant("Blue");
        QTest::newRow("wrong type replaced") << QVariant(true) << "Blue" << QVariant("Blue");
    }
    void accentLoad() {
        QFETCH(QVariant, stored);
        QFETCH(QString, inUse);
        QFETCH(QVariant, storedAfter);
        InMemoryPreferencesStore store;
        if (stored.typeId() == QMetaType::QString)
            store.setString(k(PreferenceKeys::kAccentColor), stored.toString());
        else if (stored.isValid())
            store.setBool(k(PreferenceKeys::kAccentColor), stored.toBool());
        const int writesBefore = store.writeCount();

        AccentColorNotifier accent(store);
        accent.load();
        QCOMPARE(accent.state(), inUse);
        QCOMPARE(store.values().value(k(PreferenceKeys::kAccentColor)), storedAfter);
        // Only a stored value that differs from the one in use is rewritten.
        QCOMPARE(store.writeCount() - writesBefore, stored.isValid() && stored != storedAfter ? 1 : 0);
    }

    void accentSet() {
        InMemoryPreferencesStore store;
        AccentColorNotifier accent(store);
        accent.load();
        QSignalSpy spy(&accent, &AccentColorNotifier::changed);
        accent.set("Amber");
        QCOMPARE(accent.state(), QString("Amber"));
        QCOMPARE(store.getString(k(PreferenceKeys::kAccentColor)), std::optional<QString>("Amber"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("Blue"));
        QCOMPARE(spy.at(0).at(1).toString(), QString("Amber"));

        accent.set("Red");
        QCOMPARE(accent.state(), QString("Amber"));
        QCOMPARE(store.getString(k(PreferenceKeys::kAccentColor)), std::optional<QString>("Amber"));

        store.setFailWrites(true);
        accent.set("Teal");
        QCOMPARE(accent.state(), QString("Teal"));
    }

    void palette() {
        QCOMPARE(AccentPalette::kSwatches.size(), std::size_t(6));
        QCOMPARE(QString(AccentPalette::kSwatches.front().name), QString("Blue"));
        QCOMPARE(AccentPalette::colorOf("Light Blue"), std::optional<quint32>(0xFF79C7FF));
        QCOMPARE(AccentPalette::colorOf("Amber"), std::optional<quint32>(0xFFE3B75F));
        QVERIFY(!AccentPalette::contains("Red"));
    }

    void transferModeMigration_data() {
        QTest::addColumn<QString>("stored"); // null = absent
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<int>("writes");
        QTest::newRow("Local Only") << "Local Only"
                                    << "Local" << 1;
        QTest::newRow("Cloud Only") << "Cloud Only"
                                    << "Cloud" << 1;
        QTest::newRow("current value") << "Local"
                                       << "Local" << 0;
        QTest::newRow("default") << "Auto-detect"
                                 << "Auto-detect" << 0;
        QTest::newRow("absent") << QString() << "Auto-detect" << 0;
    }
    void transferModeMigration() {
        QFETCH(QString, stored);
        QFETCH(QString, inUse);
        QFETCH(int, writes);
        Fixture f;
        if (!stored.isNull())
            f.store.setString(k(PreferenceKeys::kDefaultTransferMode), stored);
        const int before = f.store.writeCount();
        GeneralPrefsNotifier general(f.store, f.startup);
        general.load();
        QCOMPARE(general.state().defaultTransferMode, inUse);
        QCOMPARE(f.store.writeCount() - before, writes);
        QCOMPARE(f.store.getString(k(PreferenceKeys::kDefaultTransferMode)),
                 stored.isNull() ? std::optional<QString>() : std::optional<QString>(inUse));
    }

    void fileSizeWarningBytes_data() {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("Off") << "Off" << qint64(-1);
        QTest::newRow("100 MB") << "100 MB" << qint64(104857600);
        QTest::newRow("500 MB") << "500 MB" << qint64(524288000);
        QTest::newRow("1 GB") << "1 GB" << qint64(1073741824);
        QTest::newRow("5 GB") << "5 GB" << qint64(5368709120);
        QTest::newRow("not offered: 2 GB") << "2 GB" << qint64(-1);
        QTest::newRow("other case") << "500 mb" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void fileSizeWarningBytes() {
        QFETCH(QString, threshold);
        QFETCH(qint64, bytes);
        Fixture f;
        f.store.setString(k(PreferenceKeys::kFileSizeWarning), threshold);
        GeneralPrefsNotifier general(f.store, f.startup);
        general.load();
        QCOMPARE(general.state().fileSizeWarning, threshold);
        QCOMPARE(general.state().fileSizeWarningBytes(), bytes);
    }

    void generalLoadReadsStoreAndRefreshesRegistration() {
        Fixture f;
        f.store.setString(k(PreferenceKeys::kFileSizeWarning), "1 GB");
        f.store.setBool(k(PreferenceKeys::kLaunchAtStartup), true);
        f.store.setBool(k(PreferenceKeys::kOpenOnComplete), false);
        f.store.setBool(k(PreferenceKeys::kCloseToTray), false);
        GeneralPrefsNotifier general(f.store, f.startup);
        QSignalSpy spy(&general, &GeneralPrefsNotifier::changed);
        general.load();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<GeneralPrefs>(), GeneralPrefs());
        const GeneralPrefs& s = general.state();
        QCOMPARE(spy.at(0).at(1).value<GeneralPrefs>(), s);
        QCOMPARE(s.fileSizeWarning, QString("1 GB"));
        QVERIFY(s.launchAtStartup);
        QVERIFY(!s.openOnComplete);
        QVERIFY(!s.closeToTray);
        QCOMPARE(f.startup.calls, std::vector<bool>{true});
    }

    void generalLoadIgnoresValuesOfAnotherType() {
        Fixture f;
        f.store.setString(k(PreferenceKeys::kLaunchAtStartup), "true");
        f.store.setInt(k(PreferenceKeys::kFileSizeWarning), 5);
        GeneralPrefsNotifier general(f.store, f.startup);
        general.load();
        QCOMPARE(general.state(), GeneralPrefs());
        QVERIFY(f.startup.calls.empty());
    }

    void disposedGeneralHolderStopsAfterMigration() {
        Fixture f;
        f.store.setString(k(PreferenceKeys::kDefaultTransferMode), "Cloud Only");
        f.store.setBool(k(PreferenceKeys::kLaunchAtStartup), true);
        GeneralPrefsNotifier general(f.store, f.startup);
        QSignalSpy spy(&general, &GeneralPrefsNotifier::changed);
        general.dispose();
        general.load();
        QCOMPARE(f.store.getString(k(PreferenceKeys::kDefaultTransferMode)), std::optional<QString>("Cloud"));
        QCOMPARE(general.state(), GeneralPrefs());
        QCOMPARE(spy.count(), 0);
        QVERIFY(f.startup.calls.empty());
    }

    void launchAtStartup() {
        // Registration refused: nothing changes.
        {
            Fixture f;
            f.startup.answer = false;
            GeneralPrefsNotifier general(f.store, f.startup);
            general.load();
            QSignalSpy spy(&general, &GeneralPrefsNotifier::changed);
            QVERIFY(!general.setLaunchAtStartup(true));
            QVERIFY(!general.state().launchAtStartup);
            QVERIFY(!f.store.contains(k(PreferenceKeys::kLaunchAtStartup)));
            QCOMPARE(spy.count(), 0);
        }
        // Store refused after the registration: both go back.
        {
            Fixture f;
            GeneralPrefsNotifier general(f.store, f.startup);
            general.load();
            f.store.setFailWrites(true);
            QVERIFY(!general.setLaunchAtStartup(true));
            QVERIFY(!general.state().launchAtStartup);
            QCOMPARE(f.startup.calls, (std::vector<bool>{true, false}));
        }
        // Both succeed, on and off again.
        {
            Fixture f;
            GeneralPrefsNotifier general(f.store, f.startup);
            general.load();
            QVERIFY(general.setLaunchAtStartup(true));
            QVERIFY(general.state().launchAtStartup);
            QCOMPARE(f.store.getBool(k(PreferenceKeys::kLaunchAtStartup)), std::optional<bool>(true));
            QVERIFY(general.setLaunchAtStartup(false));
            QVERIFY(!general.state().launchAtStartup);
            QCOMPARE(f.store.getBool(k(PreferenceKeys::kLaunchAtStartup)), std::optional<bool>(false));
            QCOMPARE(f.startup.calls, (std::vector<bool>{true, false}));
        }
    }

    void closeToTrayStoresThenTellsTheTray() {
        Fixture f;
        std::vector<std::pair<bool, std::optional<bool>>> hookCalls; // argument, stored value at that time
        GeneralPrefsNotifier general(f.store, f.startup, [&](bool enabled) {
            hookCalls.emplace_back(enabled, f.store.getBool(k(PreferenceKeys::kCloseToTray)));
        });
        general.load();
        general.setCloseToTray(false);
        QVERIFY(!general.state().closeToTray);
        QCOMPARE(hookCalls.size(), std::size_t(1));
        QCOMPARE(hookCalls[0].first, false);
        QCOMPARE(hookCalls[0].second, std::optional<bool>(false));

        // A store failure keeps the value for this run and the tray still follows it.
        f.store.setFailWrites(true);
        general.setCloseToTray(true);
        QVERIFY(general.state().closeToTray);
        QCOMPARE(hookCalls.size(), std::size_t(2));
        QCOMPARE(hookCalls[1].first, true);
    }

    void plainSettersKeepValueWhenStoreFails() {
        Fixture f;
        GeneralPrefsNotifier general(f.store, f.startup);
        general.load();
        general.setFileSizeWarning("5 GB");
        general.setOpenOnComplete(false);
        QCOMPARE(f.store.getString(k(PreferenceKeys::kFileSizeWarning)), std::optional<QString>("5 GB"));
        QCOMPARE(f.store.getBool(k(PreferenceKeys::kOpenOnComplete)), std::optional<bool>(false));

        f.store.setFailWrites(true);
        general.setFileSizeWarning("Off");
        general.setOpenOnComplete(true);
        QCOMPARE(general.state().fileSizeWarning, QString("Off"));
        QCOMPARE(general.state().fileSizeWarningBytes(), qint64(-1));
        QVERIFY(general.state().openOnComplete);
        QCOMPARE(general.state().defaultTransferMode, QString("Auto-detect"));
    }

    void language_data() {
        QTest::addColumn<QString>("stored"); // null = absent
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QLocale::Language>("qtLanguage");
        QTest::addColumn<QLocale::Territory>("qtTerritory");
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh"
                               << "TW" << QLocale::Chinese << QLocale::Taiwan;
        QTest::newRow("pt") << "pt"
                            << "pt"
                            << "" << QLocale::Portuguese << QLocale::AnyTerritory;
        QTest::newRow("zh") << "zh"
                            << "zh"
                            << "" << QLocale::Chinese << QLocale::AnyTerritory;
        QTest::newRow("absent") << QString() << "en"
                                << "" << QLocale::English << QLocale::AnyTerritory;
        QTest::newRow("empty") << ""
                               << "en"
                               << "" << QLocale::English << QLocale::AnyTerritory;
    }
    void language() {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QLocale::Language, qtLanguage);
        QFETCH(QLocale::Territory, qtTerritory);
        InMemoryPreferencesStore store;
        if (!stored.isNull())
            store.setString(k(PreferenceKeys::kLanguage), stored);
        LanguageNotifier notifier(store);
        notifier.load();
        QCOMPARE(notifier.state().languageCode, language);
        QCOMPARE(notifier.state().countryCode, country);
        QCOMPARE(notifier.state().toLocale().language(), qtLanguage);
        if (qtTerritory != QLocale::AnyTerritory)
            QCOMPARE(notifier.state().toLocale().territory(), qtTerritory);
    }

    void setLanguageStoresBeforeSwitching() {
        InMemoryPreferencesStore store;
        LanguageNotifier notifier(store);
        notifier.load();
        std::optional<QString> storedWhenSwitched;
        connect(&notifier, &LanguageNotifier::changed, this,
                [&] { storedWhenSwitched = store.getString(k(PreferenceKeys::kLanguage)); });
        notifier.setLanguage("zh_TW");
        QCOMPARE(storedWhenSwitched, std::optional<QString>("zh_TW"));
        QCOMPARE(notifier.state(), (AppLocale{"zh", "TW"}));
        QCOMPARE(notifier.state().code(), QString("zh_TW"));
    }

    void themeMode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << "light" << ThemeMode::Light;
        QTest::newRow("system") << "system" << ThemeMode::System;
        QTest::newRow("dark") << "dark" << ThemeMode::Dark;
        QTest::newRow("unknown") << "Light" << ThemeMode::Dark;
        QTest::newRow("absent") << QString() << ThemeMode::Dark;
    }
    void themeMode() {
        QFETCH(QString, stored);
        QFETCH(ThemeMode, mode);
        InMemoryPreferencesStore store;
        if (!stored.isNull())
            store.setString(k(PreferenceKeys::kThemeMode), stored);
        const int before = store.writeCount();
        ThemeModeNotifier notifier(store);
        notifier.load();
        QCOMPARE(notifier.state(), mode);
        QCOMPARE(store.writeCount(), before);
    }

    void density_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::newRow("Compact") << "Compact" << -2 << -2;
        QTest::newRow("Comfortable") << "Comfortable" << -1 << -1;
        QTest::newRow("Spacious") << "Spacious" << 2 << 2;
        QTest::newRow("unknown") << "spacious" << -1 << -1;
    }
    void density() {
        QFETCH(QString, stored);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        InMemoryPreferencesStore store;
        store.setString(k(PreferenceKeys::kDensity), stored);
        DensityNotifier notifier(store);
        notifier.load();
        QCOMPARE(notifier.state(), stored);
        QCOMPARE(notifier.visualDensity(), (VisualDensity{horizontal, vertical}));
    }

    void appearanceCopyWith() {
        WinAppearancePrefs prefs;
        prefs.systemReduceMotion = true;
        prefs.reduceMotionOverride = false;
        const WinAppearancePrefs kept = prefs.copyWith({.liveBackground = false});
        QCOMPARE(kept.reduceMotionOverride, std::optional<bool>(false));
        QVERIFY(kept.systemReduceMotion);
        QVERIFY(!kept.effectiveReduceMotion());
        const WinAppearancePrefs cleared = prefs.copyWith({.reduceMotionOverride = std::optional<bool>()});
        QVERIFY(!cleared.reduceMotionOverride.has_value());
        QVERIFY(cleared.effectiveReduceMotion());
        QVERIFY(cleared.liveBackground);
        const WinAppearancePrefs set =
            prefs.copyWith({.motionStrength = WinMotionStrength::Vivid, .reduceMotionOverride = true});
        QCOMPARE(set.motionStrength, WinMotionStrength::Vivid);
        QCOMPARE(set.reduceMotionOverride, std::optional<bool>(true));
    }

    void appearanceLoad_data() {
        QTest::addColumn<QString>("strength"); // null = absent
        QTest::addColumn<WinMotionStrength>("expected");
        QTest::newRow("subtle") << "subtle" << WinMotionStrength::Subtle;
        QTest::newRow("vivid") << "vivid" << WinMotionStrength::Vivid;
        QTest::newRow("unknown") << "Vivid" << WinMotionStrength::Balanced;
        QTest::newRow("absent") << QString() << WinMotionStrength::Balanced;
    }
    void appearanceLoad() {
        QFETCH(QString, strength);
        QFETCH(WinMotionStrength, expected);
        Fixture f;
        f.motion.disabled = true;
        if (!strength.isNull())
            f.store.setString(k(PreferenceKeys::kMotionStrength), strength);
        f.store.setBool(k(PreferenceKeys::kLiveBackground), false);
        f.store.setBool(k(PreferenceKeys::kReduceMotion), false);
        const int before = f.store.writeCount();
        WinAppearanceNotifier appearance(f.store, &f.motion);
        appearance.load();
        QCOMPARE(appearance.state().motionStrength, expected);
        QVERIFY(!appearance.state().liveBackground);
        QCOMPARE(appearance.state().reduceMotionOverride, std::optional<bool>(false));
        QVERIFY(appearance.state().systemReduceMotion);
        QVERIFY(!appearance.state().effectiveReduceMotion());
        QCOMPARE(f.store.writeCount(), before);
    }

    void reduceMotionOverride_data() {
        QTest::addColumn<bool>("systemReduced");
        QTest::newRow("system reduced") << true;
        QTest::newRow("system animated") << false;
    }
    void reduceMotionOverride() {
        QFETCH(bool, systemReduced);
        Fixture f;
        f.motion.disabled = systemReduced;
        // A stale override from an earlier run, equal to what the system now says.
        f.store.setBool(k(PreferenceKeys::kReduceMotion), systemReduced);
        WinAppearanceNotifier appearance(f.store, &f.motion);
        appearance.load();
        QCOMPARE(appearance.state().reduceMotionOverride, std::optional<bool>(systemReduced));

        // Choosing what the system says follows the system again: the key goes.
        QVERIFY(appearance.setReduceMotion(systemReduced));
        QVERIFY(!appearance.state().reduceMotionOverride.has_value());
        QVERIFY(!f.store.contains(k(PreferenceKeys::kReduceMotion)));
        QCOMPARE(appearance.state().effectiveReduceMotion(), systemReduced);

        // The opposite is stored as an override.
        QVERIFY(appearance.setReduceMotion(!systemReduced));
        QCOMPARE(appearance.state().reduceMotionOverride, std::optional<bool>(!systemReduced));
        QCOMPARE(f.store.getBool(k(PreferenceKeys::kReduceMotion)), std::optional<bool>(!systemReduced));
        QCOMPARE(appearance.state().effectiveReduceMotion(), !systemReduced);
    }

    void appearanceSettersRevertWhenStoreFails() {
        Fixture f;
        WinAppearanceNotifier appearance(f.store, &f.motion);
        appearance.load();
        QVERIFY(appearance.setMotionStrength(WinMotionStrength::Subtle));
        QCOMPARE(f.store.getString(k(PreferenceKeys::kMotionStrength)), std::optional<QString>("subtle"));
        QVERIFY(appearance.setLiveBackground(false));
        QCOMPARE(f.store.getBool(k(PreferenceKeys::kLiveBackground)), std::optional<bool>(false));
        QVERIFY(appearance.setReduceMotion(true));
        const WinAppearancePrefs before = appearance.state();

        f.store.setFailWrites(true);
        QSignalSpy spy(&appearance, &WinAppearanceNotifier::changed);
        QVERIFY(!appearance.setMotionStrength(WinMotionStrength::Vivid));
        QCOMPARE(appearance.state(), before);
        QVERIFY(!appearance.setLiveBackground(true));
        QCOMPARE(appearance.state(), before);
        QVERIFY(!appearance.setReduceMotion(false)); // a removal fails the same way
        QCOMPARE(appearance.state(), before);
        // Each attempt was shown and then taken back.
        QCOMPARE(spy.count(), 6);
        QCOMPARE(spy.last().at(1).value<WinAppearancePrefs>(), before);
    }

    void appearanceLoadWaitsForSystemAndStopsWhenDisposed() {
        Fixture f;
        f.motion.holdAnswer = true;
        f.motion.disabled = true;
        f.store.setString(k(PreferenceKeys::kMotionStrength), "vivid");
        {
            WinAppearanceNotifier appearance(f.store, &f.motion);
            QSignalSpy spy(&appearance, &WinAppearanceNotifier::changed);
            appearance.load();
            QVERIFY(!appearance.isLoaded());
            QCOMPARE(appearance.state(), WinAppearancePrefs());
            f.motion.answer();
            QVERIFY(appearance.isLoaded());
            QCOMPARE(spy.count(), 1);
            QVERIFY(appearance.state().systemReduceMotion);
            QCOMPARE(appearance.state().motionStrength, WinMotionStrength::Vivid);
        }
        {
            WinAppearanceNotifier appearance(f.store, &f.motion);
            QSignalSpy spy(&appearance, &WinAppearanceNotifier::changed);
            appearance.load();
            appearance.dispose();
            f.motion.answer();
            QVERIFY(!appearance.isLoaded());
            QCOMPARE(appearance.state(), WinAppearancePrefs());
            QCOMPARE(spy.count(), 0);
        }
        {
            auto appearance = std::make_unique<WinAppearanceNotifier>(f.store, &f.motion);
            appearance->load();
            appearance.reset();
            f.motion.answer(); // must not reach the destroyed holder
        }
    }

    void retirement() {
        InMemoryPreferencesStore prefs;
        InMemoryEncryptedStore secrets;
        QVERIFY(!secrets.isOpen());
        prefs.setString(k(PreferenceKeys::kLegacyLocalHistory), "[]");
        prefs.setBool(k(PreferenceKeys::kLegacyHideHistory), true);
        prefs.setString(k(PreferenceKeys::kLanguage), "de");
        WinHistoryRetirementService service(secrets, prefs);

        // The encrypted store refuses (not open): the preferences wait for the next start.
        QVERIFY(!service.clearLegacyData());
        QVERIFY(prefs.contains(k(PreferenceKeys::kLegacyLocalHistory)));
        QVERIFY(prefs.contains(k(PreferenceKeys::kLegacyHideHistory)));

        secrets.open([](Result<void>) {});
        QVERIFY(secrets.write(k(PreferenceKeys::kLegacyLocalHistorySecure), "[]").ok());
        QVERIFY(secrets.write(k(PreferenceKeys::kKnownDevicesSecure), "[]").ok());
        QVERIFY(service.clearLegacyData());
        QVERIFY(!secrets.values().contains(k(PreferenceKeys::kLegacyLocalHistorySecure)));
        QVERIFY(secrets.values().contains(k(PreferenceKeys::kKnownDevicesSecure)));
        QVERIFY(!prefs.contains(k(PreferenceKeys::kLegacyLocalHistory)));
        QVERIFY(!prefs.contains(k(PreferenceKeys::kLegacyHideHistory)));
        QCOMPARE(prefs.getString(k(PreferenceKeys::kLanguage)), std::optional<QString>("de"));
        // Nothing left to remove is no failure.
        QVERIFY(service.clearLegacyData());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
