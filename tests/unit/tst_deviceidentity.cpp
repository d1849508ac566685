/*
 * Tests the code that gives a device its name and colour, ranks its addresses, and writes and
 * reads the link by which one device describes itself to another. The name and colour tests put an
 * in-memory preferences store under DeviceNameUtils, which reads its cache first, then the store,
 * and as a last step generates a value and stores it. The two notifiers sit on top of it and
 * publish old and new values through a signal. Tests that need an exact generated name script the
 * random draws. Objects are built inside each test, so no state passes from one test to the next.
 */
#include "identity/DeviceColorNotifier.h"
#include "identity/DeviceNameNotifier.h"
#include "identity/DeviceNameUtils.h"
#include "identity/LocalDevice.h"
#include "identity/PeerLink.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>

using namespace lumadrop;

namespace {

// Counts reads, so a test can tell a cached answer from a store access.
class CountingPreferencesStore : public InMemoryPreferencesStore {
public:
    // The count goes up before the base class is asked, so a read of a missing key counts as well.
    std::optional<QString> getString(const QString& key) const override {
        ++reads;
        return InMemoryPreferencesStore::getString(key);
    }
    std::optional<qint64> getInt(const QString& key) const override {
        ++reads;
        return InMemoryPreferencesStore::getInt(key);
    }
    // Mutable because the getters are const. A test's own reads through the store count too, so
    // take a snapshot after them.
    mutable int reads = 0;
};

// Hands out the given draws in order, then zeros.
DeviceNameUtils::RandomSource scripted(std::deque<quint32>& draws) {
    // The queue is captured by reference: it must outlive the DeviceNameUtils that draws from it,
    // and a test can look at it afterwards to see how many draws were used.
    return [&draws](quint32 bound) {
        // Zero is a valid draw for any bound above 0, so an exhausted queue gives the first word
        // of a list.
        const quint32 next = draws.empty() ? 0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        // A draw of 199 passes for a list of 200 words. A word missing from its list gives index
        // -1, which as quint32 is 4294967295 and stops a debug build here.
        Q_ASSERT(next < bound);
        return next;
    };
}

// The same 32 bytes in two spellings: with colons, as PeerLink holds them, and below as the 64
// bare digits that the link text carries.
const QString kFingerprint = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                                            "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
const QString kDigits = QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789");

// The base peer for the link tests, which copy it and change one or two fields. The order of the
// addresses matters, since the link lists them in this order.
PeerLink myPc() {
    PeerLink link;
    link.name = QStringLiteral("MY PC");
    link.colorIndex = 2;
    link.port = 53318;
    link.platform = QStringLiteral("windows");
    link.fingerprint = kFingerprint;
    link.addresses = {QStringLiteral("192.168.1.4"), QStringLiteral("10.0.0.5")};
    return link;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table of
// rows for the slot without that ending.
class TestDeviceIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With an empty store the first read must generate a value, store it and keep it, so that a
    // second read touches the store neither for reading nor for writing.
    void firstReadCreatesAndStoresNameAndColourThenCaches() {
        CountingPreferencesStore store;
        DeviceNameUtils names(store);
        const Result<QString> name = names.getDeviceName();
        const Result<qint64> color = names.getDeviceColorIndex();
        QVERIFY(name.ok() && color.ok());
        // Exactly two parts also shows that neither word holds a dash of its own, which would
        // upset the split into initials.
        const QStringList words = name.value().split(QLatin1Char('-'));
        QCOMPARE(words.size(), 2);
        QVERIFY(DeviceNameUtils::adjectives().contains(words[0]));
        QVERIFY(DeviceNameUtils::nouns().contains(words[1]));
        QVERIFY(color.value() >= 0 && color.value() <= 3);
        QCOMPARE(store.getString(DeviceNameUtils::kNameKey), name.value());
        QCOMPARE(store.getInt(DeviceNameUtils::kColorKey), color.value());

        // Taken after the two store checks above, because those go through the counting store and
        // raise the count themselves.
        const int readsBefore = store.reads;
        const int writesBefore = store.writeCount();
        QCOMPARE(names.getDeviceName().value(), name.value());
        QCOMPARE(names.getDeviceColorIndex().value(), color.value());
        QCOMPARE(store.reads, readsBefore);
        QCOMPARE(store.writeCount(), writesBefore);
    }

    // Whether a key is present decides if its value is used, not what the value is. An empty name
    // does not lead to a generated one, and colour 7 comes back as 7 although the palette ends at
    // 3.
    void storedValuesAreUsedAsTheyAre() {
        InMemoryPreferencesStore store;
        store.setString(DeviceNameUtils::kNameKey, QString()); // empty, but present
        store.setInt(DeviceNameUtils::kColorKey, 7);           // out of the palette, kept unclamped
        DeviceNameUtils names(store);
        QCOMPARE(names.getDeviceName().value(), QString());
        QCOMPARE(names.getDeviceColorIndex().value(), qint64(7));
        // The two writes are the test's own; a third would mean that a read had replaced a stored
        // value.
        QCOMPARE(store.writeCount(), 2);
    }

    // A generated name that cannot be stored is reported as an error and not handed out, since the
    // next run would otherwise show another name. Once writes work again, set and get must succeed
    // with no trace of the failed attempts.
    void storeFailuresReachTheCallerAndCacheNothing() {
        InMemoryPreferencesStore store;
        DeviceNameUtils names(store);
        store.setFailWrites(true);
        QCOMPARE(names.getDeviceName().error().code, QStringLiteral("preferences_write_failed"));
        QVERIFY(!names.getDeviceColorIndex().ok());
        QVERIFY(!names.setDeviceName(QStringLiteral("DESK")).ok());
        QVERIFY(!names.setDeviceColor(2).ok());
        store.setFailWrites(false);
        QVERIFY(names.setDeviceName(QStringLiteral(" desk ")).ok()); // not trimmed here
        QVERIFY(names.setDeviceColor(2).ok());
        // The getter and the store are checked separately, so a cached value that differs from the
        // stored one would show.
        QCOMPARE(names.getDeviceName().value(), QStringLiteral(" desk "));
        QCOMPARE(names.getDeviceColorIndex().value(), qint64(2));
        QCOMPARE(store.getString(DeviceNameUtils::kNameKey), QStringLiteral(" desk "));
        QCOMPARE(store.getInt(DeviceNameUtils::kColorKey), qint64(2));
    }

    void generatedNamesComeFromTheWordLists() {
        QCOMPARE(DeviceNameUtils::adjectives().size(), 200);
        QCOMPARE(DeviceNameUtils::nouns().size(), 200);
        // A set drops duplicates, so one repeated word would give 199. The two iterators come from
        // separate calls and form a range only if both calls refer to the same stored list.
        QCOMPARE(QSet<QString>(DeviceNameUtils::adjectives().begin(), DeviceNameUtils::adjectives().end()).size(), 200);
        QCOMPARE(QSet<QString>(DeviceNameUtils::nouns().begin(), DeviceNameUtils::nouns().end()).size(), 200);
        InMemoryPreferencesStore store;
        // Each name takes two draws, adjective first. The pair 16, 4 gives STORM-STORM, because
        // STORM stands in both lists and an equal pair is not drawn again; 199, 199 reaches the
        // last word of each list.
        std::deque<quint32> draws = {0, 0, 16, 4, 199, 199, 16, 199};
        DeviceNameUtils names(store, scripted(draws));
        QCOMPARE(names._generateName(), QStringLiteral("SWIFT-TIGER"));
        QCOMPARE(names._generateName(), QStringLiteral("STORM-STORM"));
        QCOMPARE(names._generateName(), QStringLiteral("STRONG-ZEPHYR"));
        QCOMPARE(names._generateName(), QStringLiteral("STORM-ZEPHYR"));
    }

    // The limit is 15 characters. A name that is too long is thrown away whole and both words are
    // drawn again, up to a fixed number of tries, after which the last name is cut.
    void randomNameFitsTheRenameLimit() {
        // Looks up positions by word, so this test does not depend on the order of the lists.
        const auto adjective = [](const char* word) {
            return quint32(DeviceNameUtils::adjectives().indexOf(QLatin1String(word)));
        };
        const auto noun = [](const char* word) {
            return quint32(DeviceNameUtils::nouns().indexOf(QLatin1String(word)));
        };
        InMemoryPreferencesStore store;
        // Two long names (18 and 16 characters), then one of exactly 15.
        std::deque<quint32> draws = {adjective("PLATINUM"), noun("ALLIGATOR"),     adjective("MAVERICK"),
                                     noun("PANTHER"),       adjective("PLATINUM"), noun("BADGER")};
        DeviceNameUtils names(store, scripted(draws));
        // PLATINUM-BADGER has 8 + 1 + 6 = 15 characters, so a name exactly at the limit is
        // accepted.
        QCOMPARE(names.randomNameWithinRenameLimit(), QStringLiteral("PLATINUM-BADGER"));
        QVERIFY(draws.empty());

        std::deque<quint32> longOnly;
        // All 21 names are 18 characters long. The last one ends in another noun, so the result
        // shows which draw was cut: MAVERICK- takes 9 characters and leaves 6 for ARMADI, where an
        // earlier draw would have left ALLIGA.
        for (int i = 0; i < 21; ++i) {
            longOnly.push_back(adjective("MAVERICK"));
            longOnly.push_back(i == 20 ? noun("ARMADILLO") : noun("ALLIGATOR"));
        }
        DeviceNameUtils unlucky(store, scripted(longOnly));
        QCOMPARE(unlucky.randomNameWithinRenameLimit(), QStringLiteral("MAVERICK-ARMADI"));
        // The 42 draws are used up and no more are wanted. A 22nd try would draw two zeros and
        // return SWIFT-TIGER, which fits the limit.
        QVERIFY(longOnly.empty());
    }

    // Indexes outside 0 to 3 take the nearest end of the palette. This is where a stored 7 or a
    // negative index is brought into range, as the getter leaves it alone.
    void colorsClampToThePalette_data() {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("below") << qint64(-1) << quint32(0xFF4F8EF7);
        QTest::newRow("blue") << qint64(0) << quint32(0xFF4F8EF7);
        QTest::newRow("violet") << qint64(1) << quint32(0xFF8B5CF6);
        QTest::newRow("amber") << qint64(2) << quint32(0xFFF59E0B);
        QTest::newRow("green") << qint64(3) << quint32(0xFF10B981);
        QTest::newRow("above") << qint64(7) << quint32(0xFF10B981);
        // Guards against narrowing before the clamp: the low 32 bits of this value are all ones,
        // which as an int is -1 and would give blue.
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << quint32(0xFF10B981);
    }
    void colorsClampToThePalette() {
        QFETCH(qint64, index);
        QFETCH(quint32, argb);
        QCOMPARE(DeviceNameUtils::colorFromIndex(index), argb);
    }

    // The rule is the first character of each of the first two parts that are not empty, or a
    // question mark when there is none. Qt Test turns the plain literals into QString for these
    // columns.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "SWIFT-TIGER"
                                   << "ST";
        QTest::newRow("one word") << "NOVA"
                                  << "N";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("third part ignored") << "A-B-C"
                                            << "AB";
        QTest::newRow("no case change") << "desk-pc"
                                        << "dp";
        QTest::newRow("empty first part") << "-X"
                                          << "X";
        QTest::newRow("empty second part") << "X-"
                                           << "X";
        QTest::newRow("dash only") << "-"
                                   << "?";
        // The split gives A, an empty part and B. Empty parts must go before the first two are
        // taken, or the result would be just A.
        QTest::newRow("empty middle part") << "A--B"
                                           << "AB";
        // Arabic lam and alef side by side are drawn as one ligature that reads as a word: a zero-width
        // non-joiner keeps them two letters; a letter of a script that does not join gets none.
        QTest::newRow("joining letters kept apart") << QString::fromUtf8("لوح-المطبخ") << QString::fromUtf8("ل\u200Cا");
        QTest::newRow("Latin before Arabic") << QString::fromUtf8("A-بيت") << QString::fromUtf8("Aب");
        // The first character lies outside the basic plane and takes two QChars; taking one QChar
        // would leave half a pair, which is not valid text.
        QTest::newRow("surrogate pair kept whole")
            << QString::fromUtf8("\xF0\x9F\x90\xAF-X") << QString::fromUtf8("\xF0\x9F\x90\xAFX");
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(DeviceNameUtils::initials(name), expected);
    }

    // Equality and hash rest on name and address, so a device that changes its port or colour is
    // still the same device. A caller that needs to notice such changes has to use hasSameFields.
    void localDeviceIdentityIsNameAndAddress() {
        // The values follow the order in which the fields are declared, so a field added in the
        // middle must be added here at the same place.
        LocalDevice a{
            QStringLiteral("SWIFT-TIGER"), QStringLiteral("192.168.1.20"), 53318,        1, QStringLiteral("windows"),
            QStringLiteral("1.0.0"),       QDateTime::currentDateTime(),   kFingerprint, {}};
        LocalDevice b = a;
        b.port = 9000;
        b.color = 3;
        b.fingerprint.reset();
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!a.hasSameFields(b));
        // The set keeps one of the two because they are equal and hash alike; unequal hashes could
        // leave both in it.
        QCOMPARE(QSet<LocalDevice>({a, b}).size(), 1);
        LocalDevice elsewhere = a;
        elsewhere.ip = QStringLiteral("192.168.1.21");
        LocalDevice renamed = a;
        // The name is compared with its case, so a device renamed from upper to lower case counts
        // as another one.
        renamed.name = QStringLiteral("swift-tiger");
        QVERIFY(!(a == elsewhere) && !(a == renamed));
        QCOMPARE(a.toString(), QStringLiteral("LocalDevice(SWIFT-TIGER @ 192.168.1.20:53318)"));
        QCOMPARE(b.toJson()["fingerprint"], Json(nullptr));
        QCOMPARE(a.toJson()["port"], Json(53318));
    }

    // The exact text is checked, so the order of the keys is fixed here as well. Values are
    // form-encoded: a space becomes a plus sign and a comma becomes %2C.
    void peerLinkEncoding() {
        const QString text = myPc().encode();
        QCOMPARE(text, QStringLiteral("lumadrop://peer?v=1&n=MY+PC&c=2&p=53318&o=windows&f=") + kDigits +
                           QStringLiteral("&a=192.168.1.4%2C10.0.0.5"));
        PeerLink odd = myPc();
        // The name holds the separators of the link itself. Unescaped, the ampersand would end the
        // pair and the rest would be read as another key; dot, tilde, underscore and dash stay as
        // they are.
        odd.name = QString::fromUtf8("a&b=c~d.e_f-g/\xC3\xA9");
        QVERIFY(odd.encode().contains(QStringLiteral("n=a%26b%3Dc~d.e_f-g%2F%C3%A9&")));
        QCOMPARE(PeerLink::parse(odd.encode()).value(), odd);
        QCOMPARE(PeerLink::parse(text).value(), myPc());
        // Extensions ride in "e" when there are any; the link without them is unchanged above.
        PeerLink extended = myPc();
        extended.features = {QStringLiteral("folders"), QStringLiteral("resume")};
        QCOMPARE(extended.encode(), text + QStringLiteral("&e=folders%2Cresume"));
        QCOMPARE(PeerLink::parse(extended.encode()).value(), extended);
        // The value decodes to three items: folders, NOT OK and an empty one. The last two are
        // dropped and the link stays valid, unlike a malformed address, which refuses the whole
        // link.
        QCOMPARE(PeerLink::parse(text + QStringLiteral("&e=folders%2CNOT+OK%2C")).value().features,
                 QStringList{QStringLiteral("folders")});
        // The leniency covers the content of the list, not the key: a key given twice is refused
        // here too.
        QVERIFY(!PeerLink::parse(text + QStringLiteral("&e=a&e=b")).ok());
    }

    // What the parser lets pass: white space around the link, scheme and host in any case, %20 for
    // a space and an unknown key. Lower-case fingerprint digits come back in upper case with
    // colons, and colour -1 is kept unclamped.
    void parserAcceptsAndNormalises() {
        PeerLink expected = myPc();
        expected.addresses = {QStringLiteral("127.0.0.1")};
        expected.colorIndex = -1;
        const Result<PeerLink> parsed =
            PeerLink::parse(QStringLiteral("  LUMADROP://Peer?v=1&n=MY%20PC&c=-1&p=53318&o=windows&x=future&f=") +
                            kDigits.toLower() + QStringLiteral("&a=127.0.0.1\n"));
        // The message may be evaluated even when the check passes, so error() is asked for just
        // when the result is a failure.
        QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.error().message));
        QCOMPARE(parsed.value(), expected);
    }

    // Each row breaks one thing and names a part of the expected message, so a link refused for
    // some other reason still fails the test.
    void parserRejects_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral("&f=") + kDigits;
        // Puts a valid fingerprint and, unless told otherwise, a valid address behind the given
        // pairs, so that a row's own change is the one thing wrong. The tail brings its own
        // leading ampersand.
        const auto link = [&](const QString& front, const QString& addresses = QStringLiteral("10.0.0.5")) -> QString {
            return QStringLiteral("lumadrop://peer?") + front + tail + QStringLiteral("&a=") + addresses;
        };
        const QString good = QStringLiteral("v=1&n=PC&c=0&p=53318&o=windows");
        QTest::newRow("other scheme") << QStringLiteral("https://peer?v=1") << "starts with";
        QTest::newRow("other host") << QStringLiteral("lumadrop://device?") + good << "starts with";
        QTest::newRow("path") << QStringLiteral("lumadrop://peer/x?") + good << "starts with";
        QTest::newRow("version 2") << link(QStringLiteral("v=2&n=PC&c=0&p=53318&o=windows")) << "version";
        QTest::newRow("no version") << link(QStringLiteral("n=PC&c=0&p=53318&o=windows")) << "\"v\" is missing";
        QTest::newRow("no addresses") << QStringLiteral("lumadrop://peer?") + good + tail << "\"a\" is missing";
        QTest::newRow("twice") << link(good + QStringLiteral("&n=OTHER")) << "appears twice";
        QTest::newRow("blank name") << link(QStringLiteral("v=1&n=+&c=0&p=53318&o=windows")) << "name";
        QTest::newRow("colour word") << link(QStringLiteral("v=1&n=PC&c=red&p=53318&o=windows")) << "colour";
        QTest::newRow("port 0") << link(QStringLiteral("v=1&n=PC&c=0&p=0&o=windows")) << "port";
        QTest::newRow("port 65536") << link(QStringLiteral("v=1&n=PC&c=0&p=65536&o=windows")) << "port";
        // The plus sign decodes to a space, so the port check sees a space and 80. It must not
        // trim that into a valid port.
        QTest::newRow("port sign") << link(QStringLiteral("v=1&n=PC&c=0&p=+80&o=windows")) << "port";
        QTest::newRow("empty platform") << link(QStringLiteral("v=1&n=PC&c=0&p=1&o=")) << "platform";
        // Longer than any platform, and, percent-encoded again, longer than a link may be.
        QTest::newRow("platform too long")
            << link(QStringLiteral("v=1&n=PC&c=0&p=1&o=") + QString(1500, u',')) << "platform";
        QTest::newRow("short fingerprint")
            << QStringLiteral("lumadrop://peer?") + good + QStringLiteral("&f=ABCD&a=10.0.0.5") << "64 hexadecimal";
        // Colons are the form PeerLink holds, but the link has to carry the bare digits.
        QTest::newRow("colon fingerprint") << QStringLiteral("lumadrop://peer?") + good + QStringLiteral("&f=") +
                                                  kFingerprint + QStringLiteral("&a=10.0.0.5")
                                           << "64 hexadecimal";
        QTest::newRow("five addresses") << link(good, QStringLiteral("1.1.1.1%2C2.2.2.2%2C3.3.3.3%2C4.4.4.4%2C5.5.5.5"))
                                        << "1 to 4 IPv4";
        QTest::newRow("empty address list") << link(good, QString()) << "1 to 4 IPv4";
        // The encoded comma leaves an empty second item, and one bad item refuses the whole list.
        QTest::newRow("trailing comma") << link(good, QStringLiteral("10.0.0.5%2C")) << "1 to 4 IPv4";
        QTest::newRow("octet too big") << link(good, QStringLiteral("10.0.0.256")) << "1 to 4 IPv4";
        QTest::newRow("leading zero") << link(good, QStringLiteral("10.0.0.05")) << "1 to 4 IPv4";
        QTest::newRow("ipv6") << link(good, QStringLiteral("fe80%3A%3A1")) << "1 to 4 IPv4";
        QTest::newRow("host name") << link(good, QStringLiteral("desk.local")) << "1 to 4 IPv4";
        // Pairs are split at the ampersand before decoding, so the name here is P%2, an escape
        // with one digit missing.
        QTest::newRow("bad escape") << link(QStringLiteral("v=1&n=P%2&c=0&p=1&o=windows")) << "percent-encoded";
        // The byte C3 opens a two-byte sequence, and 28 cannot continue one.
        QTest::newRow("not utf-8") << link(QStringLiteral("v=1&n=%C3%28&c=0&p=1&o=windows")) << "percent-encoded";
        QTest::newRow("raw space") << link(QStringLiteral("v=1&n=MY PC&c=0&p=1&o=windows")) << "percent-encoded";
        QTest::newRow("pair without =") << link(QStringLiteral("v=1&n=PC&c=0&p=1&o=windows&junk")) << "needs a";
        // The key x is unknown and would be ignored, so the length alone can refuse this link.
        QTest::newRow("too long") << link(good + QStringLiteral("&x=") + QString(5000, QLatin1Char('A'))) << "too long";
    }
    void parserRejects() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        const Result<PeerLink> parsed = PeerLink::parse(link);
        QVERIFY(!parsed.ok());
        QCOMPARE(parsed.error().code, QStringLiteral("invalid_peer_link"));
        QVERIFY2(parsed.error().message.contains(message), qPrintable(parsed.error().message));
    }

    // Loopback and link-local addresses are dropped, the rest are ordered by range, and at most
    // four are kept.
    void rankAddresses_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("ranked");
        QTest::newRow("six addresses") << QStringList{"10.0.0.5",    "172.20.1.2", "192.168.1.4",
                                                      "169.254.3.3", "8.8.4.4",    "172.40.0.1"}
                                       << QStringList{"192.168.1.4", "10.0.0.5", "172.20.1.2", "8.8.4.4"};
        QTest::newRow("only loopback and link-local")
            << QStringList{"127.0.0.1", "169.254.0.9", "127.1.2.3"} << QStringList{};
        // The private range runs from 172.16 to 172.31. Both of its ends come first and in input
        // order, and the neighbours 172.32 and 172.15 rank behind them as ordinary addresses.
        QTest::newRow("172 edges") << QStringList{"172.32.0.1", "172.15.0.1", "172.31.0.1", "172.16.0.1", "172.x.0.1"}
                                   << QStringList{"172.31.0.1", "172.16.0.1", "172.32.0.1", "172.15.0.1"};
        QTest::newRow("stable within rank") << QStringList{"192.168.2.1", "10.1.1.1", "192.168.1.1"}
                                            << QStringList{"192.168.2.1", "192.168.1.1", "10.1.1.1"};
    }
    void rankAddresses() {
        QFETCH(QStringList, input);
        QFETCH(QStringList, ranked);
        QCOMPARE(PeerLink::rankAddresses(input), ranked);
    }

    // The notifiers start with an empty name and colour 0 and load the stored values later, from
    // the event loop. After that a change is published when it has been stored.
    void notifiersLoadLaterAndPublishStoredChanges() {
        InMemoryPreferencesStore store;
        store.setString(DeviceNameUtils::kNameKey, QStringLiteral("DESK"));
        store.setInt(DeviceNameUtils::kColorKey, 2);
        DeviceNameUtils names(store);
        DeviceNameNotifier name(names);
        DeviceColorNotifier color(names);
        // The spies are attached before the event loop runs, so the signals from the first load
        // are counted.
        QSignalSpy nameChanges(&name, &DeviceNameNotifier::changed);
        QSignalSpy colorChanges(&color, &DeviceColorNotifier::changed);
        QCOMPARE(name.state(), QString());
        QCOMPARE(color.state(), qint64(0));
        QTRY_COMPARE(nameChanges.size(), 1);
        QTRY_COMPARE(colorChanges.size(), 1);
        QCOMPARE(nameChanges[0], (QVariantList{QString(), QStringLiteral("DESK")}));
        QCOMPARE(colorChanges[0], (QVariantList{qint64(0), qint64(2)}));

        // No event loop runs between these calls and the checks, so the signals must be sent
        // before rename and set return.
        QVERIFY(name.rename(QStringLiteral("LAPTOP")).ok());
        QVERIFY(color.set(3).ok());
        QCOMPARE(nameChanges[1], (QVariantList{QStringLiteral("DESK"), QStringLiteral("LAPTOP")}));
        QCOMPARE(colorChanges[1], (QVariantList{qint64(2), qint64(3)}));
        QCOMPARE(store.getString(DeviceNameUtils::kNameKey), QStringLiteral("LAPTOP"));
        QCOMPARE(names.getDeviceColorIndex().value(), qint64(3));

        // The store is written first: when that fails, the state stays as it was and no change is
        // published.
        store.setFailWrites(true);
        QVERIFY(!name.rename(QStringLiteral("OTHER")).ok());
        QVERIFY(!color.set(1).ok());
        QCOMPARE(name.state(), QStringLiteral("LAPTOP"));
        QCOMPARE(color.state(), qint64(3));
        QCOMPARE(nameChanges.size(), 2);

        // A holder gone before its load ran never touches the store or itself.
        InMemoryPreferencesStore empty;
        // A load on this empty store would generate a name and write it, so a write count of 0
        // shows that none ran.
        DeviceNameUtils fresh(empty);
        delete new DeviceNameNotifier(fresh);
        QCoreApplication::processEvents();
        QCOMPARE(empty.writeCount(), 0);
    }
};

// Supplies the application object whose event loop the notifiers need, without a GUI. The moc
// include below is needed because a class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "tst_deviceidentity.moc"
