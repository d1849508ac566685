/*
 * Covers the list of remembered devices from the single entry, a name joined to a fingerprint, up
 * to the holders that publish changes. The service keeps the list as a JSON array in the encrypted
 * store and moves an older list out of the preferences when it is used. Most tests run over
 * in-memory stores, writing raw JSON to set up a state and reading the raw value back, so that
 * what is stored can be told from what the service reports. One test repeats the path over real
 * files, closing the stores in between.
 */
#include "OpenStore.h"
#include "core/Json.h"
#include "receive/KnownDevicesService.h"
#include "receive/ReceiveStateLimits.h"
#include "receive/WinAutoAcceptNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "storage/FileEncryptedStore.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/UserFileKeyProvider.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;

namespace {

// Both names come from the service, so raw reads and writes in the tests hit the same slots that
// it uses.
const QString kStoreKey = QString::fromLatin1(KnownDevicesService::kStoreKey);
const QString kLegacyKey = QString::fromLatin1(KnownDevicesService::kLegacyPreferenceKey);
// Has the full length of a real fingerprint: 32 hex pairs and 31 colons, 95 characters.
const QString kFingerprint =
    QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");

// Encodes entries the way the service stores them but applies no limit, so a test can plant a
// longer list than the service would write.
QString jsonArray(const QStringList& entries) {
    Json array = Json::array();
    for (const QString& entry : entries)
        array.push_back(entry.toStdString());
    return QString::fromStdString(array.dump());
}

// numbered(3) gives device0, device1 and device2 in that order, all with the same fingerprint, so
// only the name tells them apart.
QStringList numbered(int count, const QString& prefix = QStringLiteral("device")) {
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries.append(knownDeviceEntry(prefix + QString::number(i), kFingerprint));
    return entries;
}

// Keeps the order, so comparing the result with a list checks the sequence as well as the
// contents.
QStringList entriesOf(const QList<KnownDevice>& devices) {
    QStringList entries;
    for (const KnownDevice& device : devices)
        entries.append(device.storageKey());
    return entries;
}

// The known devices over in-memory stores whose failures a test can switch on.
struct Stores {
    InMemoryEncryptedStore secrets;
    InMemoryPreferencesStore preferences;
    // Declared last because it refers to both stores: they are built before it and destroyed after
    // it.
    KnownDevicesService service{secrets, preferences};

    Stores() {
        // Tests use the store straight after construction, so it has to be open by then.
        secrets.open([](Result<void>) {});
    }

    // Reads the raw value past the service, so neither the read limit nor the legacy move affects
    // it. The key must hold a JSON array of strings; a missing value cannot be parsed.
    QStringList stored() const {
        const QString value = secrets.values().value(kStoreKey);
        QStringList entries;
        for (const Json& element : Json::parse(value.toStdString()))
            entries.append(QString::fromStdString(element.get<std::string>()));
        return entries;
    }
};

} // namespace

class TestKnownDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entries() {
        const QString entry = knownDeviceEntry("AMBER-FOX", kFingerprint);
        // Nine characters of name, one separator and 95 of fingerprint make 105.
        QCOMPARE(entry.size(), 9 + 1 + kFingerprint.size());
        QCOMPARE(entry.at(9), QChar(u'\0'));

        const KnownDevice device = KnownDevice::fromEntry(entry);
        QCOMPARE(device.name(), QString("AMBER-FOX"));
        QCOMPARE(device.fingerprint(), kFingerprint);
        QCOMPARE(device.storageKey(), entry);
        QVERIFY(device == KnownDevice("AMBER-FOX", kFingerprint));

        // Split at the first separator only.
        const KnownDevice odd = KnownDevice::fromEntry(QString("a") + QChar(0) + "b" + QChar(0) + "c");
        QCOMPARE(odd.name(), QString("a"));
        QCOMPARE(odd.fingerprint(), QString("b") + QChar(0) + "c");

        // Without a separator the whole text is the name. storageKey() adds no separator either,
        // so the entry still equals its stored text and can be found for removal.
        const KnownDevice nameOnly = KnownDevice::fromEntry("OLD-NAME");
        QCOMPARE(nameOnly.name(), QString("OLD-NAME"));
        QCOMPARE(nameOnly.fingerprint(), QString());
        QCOMPARE(nameOnly.storageKey(), QString("OLD-NAME"));
    }

    void addKeepsNewestFirstWithoutDuplicates() {
        Stores s;
        // An empty entry is accepted without an error but causes no write.
        QVERIFY(s.service.add("").ok());
        QCOMPARE(s.secrets.writeCount(), 0);

        const QStringList three = numbered(3);
        for (const QString& entry : three)
            QVERIFY(s.service.add(entry).ok());
        // device0, device1 and device2 are added in turn, so the list reads device2, device1,
        // device0.
        const QStringList newestFirst{three[2], three[1], three[0]};
        QCOMPARE(s.stored(), newestFirst);

        const int writes = s.secrets.writeCount();
        // device0 is now last. Adding it again neither moves it to the front nor writes the store,
        // which the unchanged write count shows.
        QVERIFY(s.service.add(three[0]).ok());
        QCOMPARE(s.stored(), newestFirst);
        QCOMPARE(s.secrets.writeCount(), writes);

        QVERIFY(s.service.contains(three[1]));
        // One character short of a stored entry: the comparison takes the whole entry, not a
        // prefix.
        QVERIFY(!s.service.contains(three[1].left(three[1].size() - 1)));
        QVERIFY(!s.service.contains(""));
    }

    void matchingNeedsBothNameAndFingerprint() {
        Stores s;
        // Changes four of the 32 pairs and keeps the length, so only the contents of the
        // fingerprint differ.
        const QString other = QString(kFingerprint).replace("AB", "00");
        s.service.add(knownDeviceEntry("AMBER-FOX", kFingerprint));
        QVERIFY(s.service.contains(knownDeviceEntry("AMBER-FOX", kFingerprint)));
        QVERIFY(!s.service.contains(knownDeviceEntry("AMBER-FOX", other)));
        QVERIFY(!s.service.contains(knownDeviceEntry("CORAL-OWL", kFingerprint)));
        // Names are compared with their case.
        QVERIFY(!s.service.contains(knownDeviceEntry("amber-fox", kFingerprint)));
    }

    void readAndWriteCaps() {
        Stores s;
        const QStringList fifty = numbered(50);
        // Fifty entries are planted and one is added in front, so 51 are stored but only the first
        // 50 are read. device49 is pushed out of view: it is still in the store, yet neither
        // getAll() nor contains() finds it.
        s.secrets.write(kStoreKey, jsonArray(fifty));
        const QString newest = knownDeviceEntry("NEWEST", kFingerprint);
        QVERIFY(s.service.add(newest).ok());
        QCOMPARE(s.stored().size(), 51);
        const QStringList seen = entriesOf(s.service.getAll());
        QCOMPARE(seen.size(), ReceiveStateLimits::kMaxKnownDevicesRead);
        QCOMPARE(seen.first(), newest);
        QVERIFY(!seen.contains(fifty.last()));
        QVERIFY(!s.service.contains(fifty.last()));

        // Elements that are not strings are skipped before counting.
        Json mixed = Json::array();
        // Numbers and strings alternate: 0, "d0", 1, "d1" and so on, 120 elements with 60 strings.
        // Counting strings gives d0 to d49; a limit on raw elements would stop after 50 of them
        // and give only d0 to d24.
        for (int i = 0; i < 60; ++i) {
            mixed.push_back(i);
            mixed.push_back(QString(QStringLiteral("d") + QString::number(i)).toStdString());
        }
        s.secrets.write(kStoreKey, QString::fromStdString(mixed.dump()));
        const QStringList strings = entriesOf(s.service.getAll());
        QCOMPARE(strings.size(), 50);
        QCOMPARE(strings.first(), QString("d0"));
        QCOMPARE(strings.last(), QString("d49"));

        // A write keeps at most 100 entries: a long legacy list is cut when it is moved.
        Stores legacy;
        const QStringList many = numbered(150, "legacy");
        legacy.preferences.setString(kLegacyKey, jsonArray(many));
        // Reading triggers the move, and the two limits apply one after the other: 150 legacy
        // entries become 100 stored and 50 reported, from the front and in the same order.
        QCOMPARE(entriesOf(legacy.service.getAll()), many.mid(0, 50));
        QCOMPARE(legacy.stored(), many.mid(0, ReceiveStateLimits::kMaxKnownDevicesWritten));
    }

    void legacyListMovesOnce() {
        Stores s;
        const QStringList three = numbered(3, "old");
        s.preferences.setString(kLegacyKey, jsonArray(three));

        // The first read does the move: it returns the legacy entries, writes them to the
        // encrypted store and removes the old key.
        QCOMPARE(entriesOf(s.service.getAll()), three);
        QCOMPARE(s.stored(), three);
        QVERIFY(!s.preferences.contains(kLegacyKey));
        // Once moved, reading must not write again.
        const int writes = s.secrets.writeCount();
        QCOMPARE(entriesOf(s.service.getAll()), three);
        QVERIFY(s.service.contains(three[1]));
        QCOMPARE(s.secrets.writeCount(), writes);

        // A legacy key that reappears beside the new list is dropped, not merged.
        s.preferences.setString(kLegacyKey, jsonArray({"stale"}));
        QCOMPARE(entriesOf(s.service.getAll()), three);
        QVERIFY(!s.preferences.contains(kLegacyKey));

        // The legacy list stays where it is until it could be written to the encrypted store.
        Stores failing;
        failing.preferences.setString(kLegacyKey, jsonArray(three));
        failing.secrets.setFailWrites(true);
        // While the move cannot be written, the legacy entries do not count as known, although
        // they are still in the preferences.
        QVERIFY(failing.service.getAll().isEmpty());
        QVERIFY(!failing.service.contains(three[0]));
        QVERIFY(failing.preferences.contains(kLegacyKey));
        failing.secrets.setFailWrites(false);
        // Nothing remembers the failed attempt, so the next read simply tries the move again.
        QCOMPARE(entriesOf(failing.service.getAll()), three);
        QVERIFY(!failing.preferences.contains(kLegacyKey));

        // An empty or unusable stored value falls back to the legacy list.
        Stores notAnArray;
        // This is valid JSON of the wrong type, so it holds no entries that the move could
        // overwrite.
        notAnArray.secrets.write(kStoreKey, "{}");
        notAnArray.preferences.setString(kLegacyKey, jsonArray(three));
        QCOMPARE(entriesOf(notAnArray.service.getAll()), three);
        QCOMPARE(notAnArray.stored(), three);
    }

    // Reads and writes fail differently. contains() and getAll() answer as if the list were empty,
    // so a broken store never makes a device count as known, while add, remove and clear report
    // the error to their caller.
    void storeFailuresAreSwallowed() {
        const QString entry = knownDeviceEntry("AMBER-FOX", kFingerprint);

        Stores unreadable;
        unreadable.service.add(entry);
        unreadable.secrets.setFailReads(true);
        QVERIFY(!unreadable.service.contains(entry));
        QVERIFY(unreadable.service.getAll().isEmpty());
        // Adding and removing read the list first, and a failed read has to stop them. Writing on
        // from an empty list would replace all remembered devices with the one new entry.
        const int writes = unreadable.secrets.writeCount();
        QVERIFY(!unreadable.service.add(knownDeviceEntry("CORAL-OWL", kFingerprint)).ok());
        QVERIFY(!unreadable.service.remove(KnownDevice::fromEntry(entry)).ok());
        QCOMPARE(unreadable.secrets.writeCount(), writes);
        unreadable.secrets.setFailReads(false);
        QCOMPARE(entriesOf(unreadable.service.getAll()), QStringList{entry});

        // A corrupt value reads as an empty list, and add and remove leave it alone.
        Stores corrupt;
        // A string and an array that are both cut off, so the value cannot be parsed at all.
        corrupt.secrets.write(kStoreKey, "[\"AMBER");
        QVERIFY(!corrupt.service.contains(entry));
        QVERIFY(corrupt.service.getAll().isEmpty());
        QVERIFY(!corrupt.service.add(entry).ok());
        QVERIFY(!corrupt.service.remove(KnownDevice::fromEntry(entry)).ok());
        QCOMPARE(corrupt.secrets.values().value(kStoreKey), QString("[\"AMBER"));

        Stores unwritable;
        unwritable.secrets.setFailWrites(true);
        QVERIFY(!unwritable.service.add(entry).ok());
        // The failed entry must not live on in memory either, or it would be known until the next
        // start.
        QVERIFY(!unwritable.service.contains(entry));
        QVERIFY(!unwritable.service.clear().ok());
    }

    void removeAndClear() {
        Stores s;
        const QStringList three = numbered(3);
        // device0 stands at both ends of the list. Removing it takes out the first match only, so
        // the copy at the end stays.
        s.secrets.write(kStoreKey, jsonArray({three[0], "NAME-ONLY", three[1], three[0]}));
        QVERIFY(s.service.remove(KnownDevice::fromEntry(three[0])).ok());
        QCOMPARE(s.stored(), (QStringList{"NAME-ONLY", three[1], three[0]}));
        // An entry without a fingerprint can be listed and removed, but never matches a request.
        QVERIFY(s.service.remove(s.service.getAll().first()).ok());
        QCOMPARE(s.stored(), (QStringList{three[1], three[0]}));

        // Clearing has to empty both places: a legacy list left behind would be moved in at the
        // next read and bring the devices back.
        s.preferences.setString(kLegacyKey, jsonArray({"old"}));
        QVERIFY(s.service.clear().ok());
        QVERIFY(!s.secrets.values().contains(kStoreKey));
        QVERIFY(!s.preferences.contains(kLegacyKey));
        QVERIFY(s.service.getAll().isEmpty());

        // Nothing to remove from the preferences: a failing preferences store does not matter.
        s.preferences.setFailWrites(true);
        QVERIFY(s.service.clear().ok());
    }

    void entriesSurviveRealStoresAcrossRuns() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto openStore = [&] {
            auto store = std::make_unique<FileEncryptedStore>(
                dir.filePath("secrets.bin"), std::make_unique<UserFileKeyProvider>(dir.filePath("secrets.key")),
                nullptr);
            // A failed open is only logged here, because QVERIFY returns without a value and
            // cannot be used in a lambda that returns the store. The callers check isOpen()
            // instead.
            const Result<void> opened = openAndWait(*store);
            if (!opened.ok())
                qWarning() << why(opened);
            return store;
        };
        // The name mixes multi-byte characters, an emoji that takes two UTF-16 units and quotes
        // that JSON has to escape, so a slip in any conversion on the way to disk and back shows
        // up.
        const QString tricky = knownDeviceEntry(QString::fromUtf8("Zoë’s \xF0\x9F\xA6\x8A \"PC\""), kFingerprint);
        const QString plain = knownDeviceEntry("AMBER-FOX", kFingerprint);
        {
            // This scope is the first run. Its stores are gone before the second run opens the
            // same files, so nothing can be carried over in memory.
            auto secrets = openStore();
            QVERIFY(secrets->isOpen());
            JsonPreferencesStore preferences(dir.filePath("preferences.json"));
            QVERIFY(preferences.setString(kLegacyKey, jsonArray({plain})));
            KnownDevicesService service(*secrets, preferences);
            QVERIFY(service.add(tricky).ok()); // moves the legacy list first
        }
        auto secrets = openStore();
        QVERIFY(secrets->isOpen());
        JsonPreferencesStore preferences(dir.filePath("preferences.json"));
        QVERIFY(!preferences.contains(kLegacyKey));
        KnownDevicesService service(*secrets, preferences);
        const QList<KnownDevice> devices = service.getAll();
        // The legacy entry was moved first and the new one put in front of it; in the other order
        // the new list would have caused the legacy entry to be dropped.
        QCOMPARE(entriesOf(devices), (QStringList{tricky, plain}));
        QCOMPARE(devices.first().name(), QString::fromUtf8("Zoë’s \xF0\x9F\xA6\x8A \"PC\""));
        QCOMPARE(devices.first().fingerprint(), kFingerprint);
        QVERIFY(service.contains(tricky));
    }

    void trustedDevicesHolder() {
        Stores s;
        const QStringList three = numbered(3);
        s.secrets.write(kStoreKey, jsonArray(three));
        // The holder reads the list when it is built and then keeps its own copy.
        WinTrustedDevicesNotifier holder(s.service);
        QCOMPARE(entriesOf(holder.state().devices), three);

        QList<TrustedDevices> published;
        connect(&holder, &WinTrustedDevicesNotifier::changed,
                [&](const TrustedDevices&, const TrustedDevices& next) { published.append(next); });
        s.service.add(knownDeviceEntry("LATE", kFingerprint));
        QCOMPARE(holder.state().devices.size(), 3); // seen at the next refresh
        holder.refresh();
        QCOMPARE(holder.state().devices.size(), 4);

        // LATE took place 0, so index 1 is device0.
        holder.remove(holder.state().devices.at(1));
        QCOMPARE(entriesOf(holder.state().devices),
                 (QStringList{knownDeviceEntry("LATE", kFingerprint), three[1], three[2]}));

        s.secrets.setFailWrites(true);
        holder.clear(); // fails: the list is shown as it still is
        QCOMPARE(holder.state().devices.size(), 3);
        s.secrets.setFailWrites(false);
        holder.clear();
        QVERIFY(holder.state().devices.isEmpty());
        // One change each for the refresh, the removal and the clear that worked, which leaves
        // none for the failed clear.
        QCOMPARE(published.size(), 3);
    }

    void autoAcceptHolder() {
        InMemoryPreferencesStore preferences;
        const QString key = QString::fromLatin1(WinAutoAcceptNotifier::kPreferenceKey);
        // The literal pins the stored name of the setting: under another name, choices already
        // saved would no longer be found.
        QCOMPARE(key, QString("autoAcceptKnown"));
        {
            // A value of the wrong type counts as off, so devices are not accepted without asking
            // because of a damaged setting.
            preferences.setString(key, "yes"); // not a boolean
            WinAutoAcceptNotifier holder(preferences);
            QVERIFY(!holder.state());
        }
        preferences.setBool(key, true);
        QVERIFY(WinAutoAcceptNotifier(preferences).state());

        preferences.setBool(key, false);
        WinAutoAcceptNotifier holder(preferences);
        QList<std::pair<bool, bool>> published;
        connect(&holder, &WinAutoAcceptNotifier::changed, [&](bool previous, bool next) {
            published.append({previous, next});
        });
        QVERIFY(holder.set(true));
        QVERIFY(holder.state());
        QVERIFY(preferences.getBool(key) == std::optional(true));

        preferences.setFailWrites(true);
        // The holder reports the failed write and ends up where it was, in line with the stored
        // value.
        QVERIFY(!holder.set(false));
        QVERIFY(holder.state());
        QVERIFY(preferences.getBool(key) == std::optional(true));
        // The first pair is the successful change. The other two come from the failed one: the new
        // state is published first and taken back when the write fails, so listeners have to cope
        // with a change that is reversed.
        QVERIFY(published == (QList<std::pair<bool, bool>>{{false, true}, {true, false}, {false, true}}));
    }
};

QTEST_GUILESS_MAIN(TestKnownDevices)
#include "tst_knowndevices.moc"
