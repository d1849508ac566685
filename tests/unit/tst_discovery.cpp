/*
 * Tests how peers on the network are found, from reading a single datagram up to the device list
 * that a screen follows. Rig joins the discovery service to a fake network, fake interface
 * addresses and a virtual clock, so a test moves time itself and sees what was sent. A delivered
 * datagram is decoded, filtered by the service and merged into its list, and listeners hear of it
 * when the event loop runs; tests therefore deliver, then flush, then check. Timers such as the
 * announcement and the clean-up fire when the clock is advanced. Each service test builds a Rig of
 * its own.
 */
#include "FakeConnectivityMonitor.h"
#include "FakeDiscoveryNetwork.h"
#include "FakeInterfaceAddressSource.h"
#include "TestIdentities.h"
#include "composition/LocalLifecycleRecoveryService.h"
#include "core/Json.h"
#include "core/VirtualClock.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/DiscoveryDatagram.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

const QString kPeerAddress = QStringLiteral("192.168.1.20");

// A complete, valid announcement. Tests change or remove one member at a time, so a different
// outcome comes from that member.
Json announcement(const char* name = "PEER") {
    Json json = Json::object();
    json["type"] = "LUMADROP_DISCOVER";
    json["name"] = name;
    json["color"] = 2;
    json["port"] = 53318;
    json["fingerprint"] = "AA:BB";
    json["version"] = "1.0.0";
    json["platform"] = "windows";
    return json;
}

// The length is passed along, so the bytes are taken whole and not just up to a first zero byte.
QByteArray bytesOf(const Json& json) {
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Name and address together identify a device, so both are shown: the same name at two addresses
// gives two entries.
QStringList namesOf(const QList<LocalDevice>& devices) {
    QStringList names;
    for (const LocalDevice& device : devices)
        names.append(device.name + QLatin1Char('@') + device.ip);
    return names;
}

// One discovery service on a fake network and virtual time, named MY-PC with colour 1 and the
// address 192.168.1.10; lists records every device list its listeners received.
struct Rig {
    VirtualClock clock;
    InMemoryPreferencesStore preferences;
    DeviceNameUtils names{preferences};
    InMemoryEncryptedStore secrets;
    TlsCertService identity{secrets, clock};
    FakeInterfaceAddressSource interfaces;
    FakeDiscoveryNetwork network;
    // One entry for each signal, in order. Tests clear it to look at what follows, since a start
    // already sends an empty list.
    QList<QList<LocalDevice>> lists;
    // Declared last and so destroyed first, while the clock, the names, the interfaces and the
    // network it refers to still exist.
    std::unique_ptr<WinDiscoveryService> service;

    // The preferences are filled before anything asks for the name. DeviceNameUtils would
    // otherwise generate a random name, store it and go on answering from its cache.
    Rig() {
        preferences.setString(DeviceNameUtils::kNameKey, QStringLiteral("MY-PC"));
        preferences.setInt(DeviceNameUtils::kColorKey, 1);
        interfaces.addresses = {QStringLiteral("192.168.1.10")};
        service = std::make_unique<WinDiscoveryService>(clock, names, identity, interfaces,
                                                        WinDiscoveryService::Options{}, network.factory());
        // The connection has no context object and lasts as long as the service, which is
        // destroyed before the list it appends to.
        QObject::connect(service.get(), &WinDiscoveryService::devicesChanged,
                         [this](const QList<LocalDevice>& devices) { lists.append(devices); });
    }

    // Returns whether the start has finished, not whether it succeeded. Use it where a start can
    // finish without moving the clock: the callback writes to a local variable of this call, so it
    // must not come later.
    bool start() {
        bool done = false;
        service->start([&done] { done = true; });
        flush();
        return done;
    }
    // Delivers queued signals but leaves the virtual clock alone, so no timer of the service fires
    // here.
    static void flush() { QCoreApplication::processEvents(); }
    void hear(const Json& json, const QString& from = kPeerAddress) {
        network.deliver(bytesOf(json), from);
        flush();
    }
    // The identity's fingerprint becomes available, as after the first start's key generation.
    bool loadIdentity() {
        // With certificate, key and fingerprint already stored, init loads a known identity
        // instead of making a new one, and a test can compare the fingerprint.
        secrets.open([](Result<void>) {});
        const TestIdentities::Identity& a = TestIdentities::a();
        secrets.write(TlsCertService::kCertificateEntry, a.certificatePem);
        secrets.write(TlsCertService::kPrivateKeyEntry, a.privateKeyPem);
        secrets.write(TlsCertService::kFingerprintEntry, a.fingerprint);
        std::optional<Result<void>> result;
        identity.init([&result](Result<void> r) { result = r; });
        // This wait uses real time and the real event loop, for at most five seconds. The virtual
        // clock does not move, so the service sends no announcement meanwhile.
        QElapsedTimer waited;
        waited.start();
        while (!result && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // False when init failed and also when it did not answer in time.
        return result && result->ok();
    }
};

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One round is sent at the start and another every 2 seconds, to the general broadcast address
    // and to one broadcast address for each own address.
    void announcesToEveryTargetEveryTwoSeconds() {
        Rig rig;
        // The list holds a loopback address, a link-local one and a repeated one, which are to be
        // left out. It is set before the start because the start reads it.
        rig.interfaces.addresses = {"127.0.0.1",    "169.254.7.7", "192.168.1.10",
                                    "192.168.1.11", "10.0.0.5",    "192.168.1.10"};
        QVERIFY(rig.start());
        QVERIFY(rig.service->isRunning());
        QCOMPARE(rig.service->boundPort(), quint16(53317));
        QCOMPARE(rig.service->ownAddresses(), (QStringList{"192.168.1.10", "192.168.1.11", "10.0.0.5"}));
        QCOMPARE(rig.lists, QList<QList<LocalDevice>>{{}}); // the (empty) list at start

        // The last number of each own address is replaced by 255. Two own addresses in 192.168.1
        // give the same target twice, and the two are not merged.
        const QStringList oneRound = {"255.255.255.255", "192.168.1.255", "192.168.1.255", "10.0.0.255"};
        QCOMPARE(rig.network.targets(), oneRound);
        for (const auto& sent : rig.network.sent) {
            QCOMPARE(sent.port, quint16(53317));
            // The whole text is compared, so the order of members is fixed too. The fingerprint is
            // empty because no identity has been loaded, and "direct" is left out while it is
            // false.
            QCOMPARE(sent.datagram, QByteArray("{\"type\":\"LUMADROP_DISCOVER\",\"name\":\"MY-PC\",\"color\":1,"
                                               "\"port\":53318,\"fingerprint\":\"\",\"version\":\"1.0.0\","
                                               "\"platform\":\"windows\",\"features\":[\"folders\"]}"));
        }

        // The fake still records a send that it refuses, so the full round can be seen even though
        // three of its four sends fail.
        rig.network.failingTargets = {"255.255.255.255", "192.168.1.255"};
        // One millisecond before the interval ends there is still the first round alone, so the
        // second one falls at exactly 2000 ms.
        rig.clock.advance(1999ms);
        QCOMPARE(rig.network.sent.size(), 4);
        rig.clock.advance(1ms);
        QCOMPARE(rig.network.targets(), oneRound + oneRound); // failed sends do not stop the others
        rig.clock.advance(2s);
        // Three rounds of four targets make 12.
        QCOMPARE(rig.network.sent.size(), 12);
    }

    // Sets out which members may be missing and which faults refuse the datagram. A name and a
    // type are required; the others have a default or are left empty. A member of the wrong type
    // refuses the datagram, with "direct" and "features" as the exceptions.
    void datagramDecoding_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("read"); // "name|port|color|platform|version|fingerprint|direct", or empty
        const auto with = [](const char* key, Json value) {
            Json json = announcement();
            json[key] = std::move(value);
            return bytesOf(json);
        };
        const auto without = [](const char* key) {
            Json json = announcement();
            json.erase(key);
            return bytesOf(json);
        };
        // What the unchanged announcement reads as. Rows whose change must make no difference
        // expect exactly this.
        const QString full = QStringLiteral("PEER|53318|2|windows|1.0.0|AA:BB|-");
        QTest::newRow("complete") << bytesOf(announcement()) << full;
        QTest::newRow("name trimmed") << with("name", "  PEER ") << full;
        QTest::newRow("blank name") << with("name", "   ") << QString();
        QTest::newRow("no name") << without("name") << QString();
        QTest::newRow("name not text") << with("name", 5) << QString();
        QTest::newRow("other type") << with("type", "LUMADROP_DISCOVER_V2") << QString();
        QTest::newRow("type not text") << with("type", true) << QString();
        QTest::newRow("no type") << without("type") << QString();
        QTest::newRow("array") << QByteArray("[1,2]") << QString();
        QTest::newRow("not json") << QByteArray("LUMADROP_DISCOVER PEER") << QString();
        // Written as raw bytes because the JSON library refuses to write out text that is not
        // valid UTF-8.
        QTest::newRow("not utf-8") << QByteArray("{\"type\":\"LUMADROP_DISCOVER\",\"name\":\"P\xC3\x28\"}")
                                   << QString();
        // Counting the outer object, this is five levels deep and is refused, while the row below
        // has three and passes.
        QTest::newRow("nested too deep") << with("extra", Json::parse("[[[[1]]]]")) << QString();
        QTest::newRow("nesting within limit") << with("extra", Json::parse("[[1]]")) << full;
        // The filler alone is 8 KiB, so with the other members the datagram is longer than that.
        QTest::newRow("oversized") << with("extra", std::string(8 * 1024, 'x')) << QString();
        QTest::newRow("colour 9") << with("color", 9) << "PEER|53318|3|windows|1.0.0|AA:BB|-";
        QTest::newRow("colour -2") << with("color", -2) << "PEER|53318|0|windows|1.0.0|AA:BB|-";
        // This number does not fit a signed 64-bit integer. Converted carelessly it becomes -1 and
        // clamps to 0, while the right answer is the upper end, 3.
        QTest::newRow("colour huge") << with("color", std::uint64_t(18446744073709551615ULL))
                                     << "PEER|53318|3|windows|1.0.0|AA:BB|-";
        QTest::newRow("no colour") << without("color") << "PEER|53318|0|windows|1.0.0|AA:BB|-";
        // Refused although the value is whole: it is written as 2.0, and a colour has to be an
        // integer in the JSON text.
        QTest::newRow("colour fraction") << with("color", 2.0) << QString();
        QTest::newRow("port as text") << with("port", "53318") << QString();
        QTest::newRow("port fraction") << with("port", 53318.5) << QString();
        QTest::newRow("port 0") << with("port", 0) << QString();
        QTest::newRow("port 22") << with("port", 22) << QString();
        // The pair 1023 and 1024 marks the lower end of the accepted ports, and 65535 and 65536
        // below mark the upper end.
        QTest::newRow("port 1023") << with("port", 1023) << QString();
        QTest::newRow("port 1024") << with("port", 1024) << "PEER|1024|2|windows|1.0.0|AA:BB|-";
        QTest::newRow("port 65535") << with("port", 65535) << "PEER|65535|2|windows|1.0.0|AA:BB|-";
        QTest::newRow("port 65536") << with("port", 65536) << QString();
        QTest::newRow("port negative") << with("port", -53318) << QString();
        // A missing port falls back to 53318, the same number that the announcement carries, so
        // the result equals the complete one.
        QTest::newRow("no port") << without("port") << full;
        QTest::newRow("no platform") << without("platform") << "PEER|53318|2|unknown|1.0.0|AA:BB|-";
        QTest::newRow("platform not text") << with("platform", Json::array()) << QString();
        QTest::newRow("other version") << with("version", "2.1.0") << "PEER|53318|2|windows|2.1.0|AA:BB|-";
        QTest::newRow("version missing") << without("version") << full;
        QTest::newRow("version not text") << with("version", 1) << QString();
        // A missing fingerprint and an empty one are kept apart: the first is an absent value, the
        // second an empty string.
        QTest::newRow("no fingerprint") << without("fingerprint") << "PEER|53318|2|windows|1.0.0|<none>|-";
        QTest::newRow("empty fingerprint") << with("fingerprint", "") << "PEER|53318|2|windows|1.0.0||-";
        // Null is not treated like a missing member; it has the wrong type and refuses the
        // datagram.
        QTest::newRow("fingerprint not text") << with("fingerprint", nullptr) << QString();
        QTest::newRow("unknown members") << with("future", Json::object()) << full;
        QTest::newRow("direct") << with("direct", true) << "PEER|53318|2|windows|1.0.0|AA:BB|direct";
        QTest::newRow("direct false") << with("direct", false) << full;
        // A "direct" of the wrong type counts as false and the rest is still read.
        QTest::newRow("direct not boolean") << with("direct", "true") << full;
        // Extensions: kept when well formed, the rest dropped; a member of another shape is ignored.
        QTest::newRow("features") << with("features", Json::array({"folders", "resume"}))
                                  << full + QStringLiteral("|folders,resume");
        // Five items shrink to one: the name with capitals and a space, the number, the repeated
        // item and the empty text are dropped.
        QTest::newRow("features filtered") << with("features", Json::array({"folders", "Bad Name", 3, "folders", ""}))
                                           << full + QStringLiteral("|folders");
        QTest::newRow("features not a list") << with("features", "folders") << full;
        // Seventeen well-formed items are given and the first sixteen are kept, so q is missing
        // from the result.
        QTest::newRow("too many features")
            << with("features",
                    Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"}))
            << full + QStringLiteral("|a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p");
    }
    void datagramDecoding() {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, read);
        const std::optional<DiscoveryAnnouncement> decoded = DiscoveryDatagram::decode(datagram);
        // An empty expectation means that decoding must refuse the datagram. It cannot be mistaken
        // for a decoded one, whose text holds at least the separators.
        if (read.isEmpty()) {
            QVERIFY2(!decoded, qPrintable(decoded ? decoded->name : QString()));
            return;
        }
        QVERIFY(decoded);
        // Joined into one text so that a failure shows all the fields at once. The features add a
        // part of their own when there are any.
        const QString fields =
            QStringList{decoded->name,
                        QString::number(decoded->port),
                        QString::number(decoded->color),
                        decoded->platform,
                        decoded->version,
                        decoded->fingerprint.value_or(QStringLiteral("<none>")),
                        decoded->direct ? QStringLiteral("direct") : QStringLiteral("-")}
                .join(QLatin1Char('|')) +
            (decoded->features.isEmpty() ? QString() : QLatin1Char('|') + decoded->features.join(QLatin1Char(',')));
        QCOMPARE(fields, read);
    }

    void datagramEncodingIsCompactAndRoundTrips() {
        // Colour 7 lies outside the palette on purpose: encoding writes it as it is, and it is the
        // reader who clamps it.
        DiscoveryAnnouncement own{
            QStringLiteral("MY PC \u00e9"), 7, 53318, std::nullopt, "1.0.0", "windows", false, {}};
        // An absent fingerprint is written as empty text, and the accented letter as its two UTF-8
        // bytes rather than as an escape.
        QCOMPARE(DiscoveryDatagram::encode(own),
                 QByteArray("{\"type\":\"LUMADROP_DISCOVER\",\"name\":\"MY PC \xC3\xA9\",\"color\":7,\"port\":53318,"
                            "\"fingerprint\":\"\",\"version\":\"1.0.0\",\"platform\":\"windows\"}"));
        // Set before the round trip because an absent fingerprint would come back as an empty one,
        // and the two are not equal.
        own.fingerprint = QStringLiteral("AA:BB");
        own.direct = true;
        own.features = {QStringLiteral("folders")};
        QVERIFY(DiscoveryDatagram::encode(own).endsWith("\"direct\":true,\"features\":[\"folders\"]}"));
        const std::optional<DiscoveryAnnouncement> back = DiscoveryDatagram::decode(DiscoveryDatagram::encode(own));
        QVERIFY(back);
        own.color = 3; // read clamped
        QCOMPARE(*back, own);
    }

    // What the service itself filters, beyond what the datagram decoding refuses.
    void receiveRules_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("listed");
        const auto named = [](const char* name) { return bytesOf(announcement(name)); };
        const QString peer = kPeerAddress;
        QTest::newRow("complete") << peer << named("PEER") << true;
        QTest::newRow("own address") << QStringLiteral("192.168.1.10") << named("PEER") << false;
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << named("PEER") << false;
        // The whole 127 range counts as loopback, not just 127.0.0.1.
        QTest::newRow("other loopback") << QStringLiteral("127.8.0.1") << named("PEER") << false;
        QTest::newRow("own name") << peer << named("MY-PC") << false;
        // The name is trimmed before it is compared with the own name, so spaces or a tab around
        // it do not get a device past the filter.
        QTest::newRow("own name padded") << peer << named("  MY-PC\t") << false;
        QTest::newRow("malformed") << peer << QByteArray("{\"type\":\"LUMADROP_DISCOVER\"") << false;
    }
    void receiveRules() {
        QFETCH(QString, source);
        QFETCH(QByteArray, datagram);
        QFETCH(bool, listed);
        Rig rig;
        QVERIFY(rig.start());
        // Drops the empty list sent at the start, so that what remains comes from the datagram.
        rig.lists.clear();
        // Moves the clock away from the start time, so that a lastSeen taken at the start would
        // differ from the one expected below.
        rig.clock.advance(1500ms);
        rig.network.deliver(datagram, source);
        rig.flush();
        const QList<LocalDevice> devices = rig.service->devices();
        // A refused datagram must also leave the listeners alone, so no list is sent, not even an
        // unchanged one.
        if (!listed) {
            QVERIFY2(devices.isEmpty(), qPrintable(namesOf(devices).join(',')));
            QVERIFY(rig.lists.isEmpty());
            return;
        }
        QCOMPARE(devices.size(), 1);
        // Exactly one list was sent. Devices compare equal by name and address alone, so the other
        // fields need the separate checks that follow.
        QCOMPARE(rig.lists, QList<QList<LocalDevice>>{devices});
        const LocalDevice& device = devices.first();
        QCOMPARE(device.toString(), QStringLiteral("LocalDevice(PEER @ 192.168.1.20:53318)"));
        QCOMPARE(device.color, 2);
        QCOMPARE(device.platform, QStringLiteral("windows"));
        QCOMPARE(device.version, QStringLiteral("1.0.0"));
        QCOMPARE(device.fingerprint, std::optional<QString>(QStringLiteral("AA:BB")));
        // The time of day comes from the virtual clock and is held as local time.
        QCOMPARE(device.lastSeen.toMSecsSinceEpoch(), rig.clock.utcNowMs());
        QCOMPARE(device.lastSeen.timeSpec(), Qt::LocalTime);
    }

    // A list is sent for a new device or a changed colour, port, fingerprint or platform. A new
    // version or a fresh lastSeen is stored without a signal, so peers that repeat themselves
    // every 2 seconds cause no updates.
    void listsAreEmittedOnlyForVisibleChanges() {
        Rig rig;
        QVERIFY(rig.start());
        rig.lists.clear();
        rig.network.deliver(bytesOf(announcement("FIRST")), QStringLiteral("10.0.0.1"));
        QVERIFY(rig.lists.isEmpty()); // delivered after the receiving code has returned
        rig.flush();
        rig.hear(announcement("SECOND"), QStringLiteral("10.0.0.2"));
        rig.hear(announcement("FIRST"), QStringLiteral("10.0.0.3")); // same name, other address: listed too
        QCOMPARE(rig.lists.size(), 3);
        QCOMPARE(namesOf(rig.lists.last()), (QStringList{"FIRST@10.0.0.1", "SECOND@10.0.0.2", "FIRST@10.0.0.3"}));

        // Two more datagrams from a known device, the first unchanged and the second with a new
        // version: the count of lists stays at 3, though the record itself is updated.
        rig.clock.advance(1s);
        rig.hear(announcement("FIRST"), QStringLiteral("10.0.0.1"));
        Json newVersion = announcement("FIRST");
        newVersion["version"] = "1.1.0";
        rig.hear(newVersion, QStringLiteral("10.0.0.1"));
        QCOMPARE(rig.lists.size(), 3);
        QCOMPARE(rig.service->devices().first().version, QStringLiteral("1.1.0")); // kept, just not announced
        QCOMPARE(rig.service->devices().first().lastSeen.toMSecsSinceEpoch(), rig.clock.utcNowMs());

        // The changes add up in one announcement, so each step differs from the one before in a
        // single member. Four steps after three lists make seven.
        const std::pair<const char*, Json> changes[] = {
            {"color", 3}, {"port", 40000}, {"fingerprint", "CC:DD"}, {"platform", "linux"}};
        Json current = newVersion;
        for (const auto& [key, value] : changes) {
            current[key] = value;
            rig.hear(current, QStringLiteral("10.0.0.1"));
        }
        QCOMPARE(rig.lists.size(), 7);
        const LocalDevice first = rig.lists.last().first(); // the record changes in place
        QCOMPARE(first.color, 3);
        QCOMPARE(first.port, 40000);
        QCOMPARE(first.fingerprint, QStringLiteral("CC:DD"));
        QCOMPARE(first.platform, QStringLiteral("linux"));
        QCOMPARE(namesOf(rig.lists.last()), (QStringList{"FIRST@10.0.0.1", "SECOND@10.0.0.2", "FIRST@10.0.0.3"}));
    }

    // A device goes at the first clean-up that finds it at least 10 whole seconds old. Clean-ups
    // run every 3 seconds, so it may stay listed for a while after that age.
    void silentDevicesExpireAfterTenWholeSeconds() {
        Rig rig;
        QVERIFY(rig.start()); // clean-ups at 3, 6, 9, 12, 15 s
        rig.clock.advance(2000ms);
        rig.hear(announcement("EXACT"), QStringLiteral("10.0.0.1")); // 10.000 s old at 12 s
        rig.clock.advance(1ms);
        rig.hear(announcement("JUST-AFTER"),
                 QStringLiteral("10.0.0.2")); // 9.999 s old at 12 s: 9 whole seconds
        // The clock stands at 2001 ms, so this adds 9998 ms and stops at 11.999 s, just before the
        // clean-up at 12 s.
        rig.clock.advance(std::chrono::milliseconds(12000 - rig.clock.monotonicNowMs() - 1));
        rig.flush();
        QCOMPARE(rig.service->devices().size(), 2);
        rig.lists.clear();
        // The clean-up at 12 s finds EXACT 10000 ms old and removes it. JUST-AFTER is 9999 ms old,
        // which counts as 9 seconds, and stays.
        rig.clock.advance(1ms);
        rig.flush();
        QCOMPARE(rig.lists, QList<QList<LocalDevice>>{rig.service->devices()});
        QCOMPARE(namesOf(rig.service->devices()), QStringList{"JUST-AFTER@10.0.0.2"});
        rig.clock.advance(3s); // 12.999 s after its last announcement
        rig.flush();
        QVERIFY(rig.service->devices().isEmpty());
        QCOMPARE(rig.lists.size(), 2);
        rig.clock.advance(3s);
        rig.flush();
        QCOMPARE(rig.lists.size(), 2); // nothing left to remove, nothing emitted

        // Heard again after expiry: a new entry, at the end.
        rig.hear(announcement("B"), QStringLiteral("10.0.0.4"));
        rig.hear(announcement("JUST-AFTER"), QStringLiteral("10.0.0.2"));
        QCOMPARE(namesOf(rig.service->devices()), (QStringList{"B@10.0.0.4", "JUST-AFTER@10.0.0.2"}));
    }

    // When the list is full, new devices are turned away and no known one is pushed out. Places
    // come free through expiry.
    void deviceListIsCapped() {
        Rig rig;
        QVERIFY(rig.start());
        // One sender can fill the list under different names, because the name is part of what
        // identifies a device.
        for (int i = 0; i < DiscoveryLimits::kMaxDevices + 5; ++i)
            rig.network.deliver(bytesOf(announcement(("FORGED-" + std::to_string(i)).c_str())),
                                QStringLiteral("10.9.0.1"));
        rig.flush();
        QCOMPARE(rig.service->devices().size(), DiscoveryLimits::kMaxDevices);
        // At 9 s nothing has expired yet, so the list is still full. FORGED-0 is known and gets a
        // new lastSeen, while LATE finds no place.
        rig.clock.advance(9s);
        rig.hear(announcement("FORGED-0"), QStringLiteral("10.9.0.1")); // a known key still refreshes
        rig.hear(announcement("LATE"), QStringLiteral("10.9.0.2"));
        QCOMPARE(rig.service->devices().size(), DiscoveryLimits::kMaxDevices);
        QVERIFY(!namesOf(rig.service->devices()).contains("LATE@10.9.0.2"));
        // At 12 s the clean-up removes the entries last heard at 0 s. FORGED-0 is 3 seconds old
        // and stays, and LATE now finds room.
        rig.clock.advance(3s);
        rig.hear(announcement("LATE"), QStringLiteral("10.9.0.2"));
        QCOMPARE(namesOf(rig.service->devices()), (QStringList{"FORGED-0@10.9.0.1", "LATE@10.9.0.2"}));
    }

    // A peer that sets "direct" asks to be sent announcements at its own address. Up to ten such
    // addresses are held, and a newly held one is answered at once with a full round.
    void directRequestsAreAnsweredAndRemembered() {
        Rig rig;
        QVERIFY(rig.start());
        Json asking = announcement("ASKER");
        asking["direct"] = true;
        for (int i = 1; i <= 10; ++i) {
            rig.network.sent.clear();
            rig.hear(asking, QStringLiteral("10.1.0.%1").arg(i));
            // The round goes to two broadcast addresses and the i addresses held so far.
            QCOMPARE(rig.network.sent.size(), 2 + i); // an announcement at once, to the new address too
            // The general broadcast comes first, then the held addresses in order of arrival, so
            // the newest stands at index i, ahead of the subnet broadcast.
            QCOMPARE(rig.network.targets().at(1 + i - 1), QStringLiteral("10.1.0.%1").arg(i));
        }
        rig.network.sent.clear();
        rig.hear(asking, QStringLiteral("10.1.0.11")); // an eleventh: not held, no extra announcement
        rig.hear(asking, QStringLiteral("10.1.0.3"));  // already held: no extra announcement either
        QVERIFY(rig.network.sent.isEmpty());
        QCOMPARE(rig.service->directAddresses().size(), 10);
        QVERIFY(namesOf(rig.service->devices()).contains("ASKER@10.1.0.11")); // still listed

        bool stopped = false;
        rig.service->stop([&stopped] { stopped = true; });
        // No start is pending, so the stop finishes before it returns and no flush is needed.
        QVERIFY(stopped);
        rig.network.sent.clear();
        QVERIFY(rig.start());
        QStringList held;
        for (int i = 1; i <= 10; ++i)
            held.append(QStringLiteral("10.1.0.%1").arg(i));
        QCOMPARE(rig.service->directAddresses(), held); // a stop keeps them, in the order they came
        // The first round after the restart already includes the ten held addresses, between the
        // two broadcast targets.
        QCOMPARE(rig.network.targets().mid(1, 10), held);
    }

    // Twelve peers ask for unicast: the ten places go to addresses still heard, and a silent one is
    // dropped after the device expiry time, never pushed out by a newcomer while it is heard.
    void directAddressesExpireAndOnlySilentOnesMakeWay() {
        Rig rig;
        QVERIFY(rig.start());
        Json asking = announcement("ASKER");
        asking["direct"] = true;
        const auto peer = [](int i) { return QStringLiteral("10.1.0.%1").arg(i); };
        const auto peers = [&peer](std::initializer_list<int> hosts) {
            QStringList list;
            for (int host : hosts)
                list.append(peer(host));
            return list;
        };
        // Where the next scheduled announcement goes by unicast.
        const auto unicastTargets = [&rig] {
            // Clears what was sent before and moves on by one announcement interval, so that a
            // single round remains to be looked at.
            rig.network.sent.clear();
            rig.clock.advance(DiscoveryLimits::kAnnounceInterval);
            rig.flush();
            QStringList targets = rig.network.targets();
            // Broadcast targets here end in 255, while the peers end in 1 to 60, so none of the
            // peers is filtered out.
            targets.removeIf([](const QString& target) { return target.endsWith(QLatin1String(".255")); });
            return targets;
        };

        for (int i = 1; i <= 10; ++i)
            rig.hear(asking, peer(i));
        // At 6 s peers 1 to 5 are heard again, while 6 to 10 have been silent since 0 s but are
        // not yet old enough to go.
        rig.clock.advance(6s);
        for (int i = 1; i <= 5; ++i)
            rig.hear(asking, peer(i));
        for (int i = 11; i <= 60; ++i) // a burst of newcomers, forged or not: every place is still heard
            rig.hear(asking, peer(i));
        QCOMPARE(rig.service->directAddresses(), peers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

        rig.clock.advance(4s); // 6 to 10 silent for ten whole seconds: their places are free
        // At 10 s peers 11 and 12 take places that are now free. They go to the end, behind the
        // five that were heard at 6 s.
        rig.hear(asking, peer(11));
        rig.hear(asking, peer(12));
        QCOMPARE(rig.service->directAddresses(), peers({1, 2, 3, 4, 5, 11, 12}));
        QCOMPARE(unicastTargets(), peers({1, 2, 3, 4, 5, 11, 12}));
        rig.hear(announcement("ASKER"), peer(11)); // any datagram from it keeps an address
        // The helper adds 2 seconds, so the round is sent at 20 s. Peer 11 was heard at 12 s and
        // is 8 seconds silent; peer 12 was heard at 10 s and has just reached the limit; 1 to 5
        // are at 14 seconds.
        rig.clock.advance(6s);
        QCOMPARE(unicastTargets(), peers({11}));
        // Nothing heard from anyone for half a minute: no unicast left at all.
        rig.clock.advance(30s);
        QVERIFY(rig.service->directAddresses().isEmpty());
        QCOMPARE(unicastTargets(), QStringList());
    }

    void stopEmptiesTheListAndReleasesEverything() {
        Rig rig;
        QVERIFY(rig.start());
        rig.hear(announcement());
        // The running service holds two timers, one for announcing and one for the clean-up.
        QCOMPARE(rig.clock.activeTimerCount(), 2);
        rig.lists.clear();
        bool stopped = false;
        rig.service->stop([&stopped] { stopped = true; });
        rig.flush();
        QVERIFY(stopped && !rig.service->isRunning() && !rig.service->isWanted());
        // One empty list is sent, so listeners do not go on showing devices that nothing would
        // expire any more.
        QCOMPARE(rig.lists, QList<QList<LocalDevice>>{{}});
        QCOMPARE(rig.network.liveSockets(), 0);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.network.sent.clear();
        // Ten seconds would hold five announcement rounds if a timer were still alive.
        rig.clock.advance(10s);
        QVERIFY(rig.network.sent.isEmpty());
    }

    // A changed name or colour goes out after a restart, and the caller need not wait for the stop
    // before asking for the start.
    void stopThenStartWithoutWaitingRunsWithTheNewName() {
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.names.setDeviceName(QStringLiteral("RENAMED")).ok());
        QVERIFY(rig.names.setDeviceColor(3).ok());
        int finished = 0;
        rig.service->stop([&finished] { ++finished; });
        rig.service->start([&finished] { ++finished; });
        rig.flush();
        QCOMPARE(finished, 2);
        QVERIFY(rig.service->isRunning());
        QCOMPARE(rig.network.liveSockets(), 1);
        // The fake counts each socket ever made: two were created, and one is still live because
        // the stop released the first.
        QCOMPARE(rig.network.created.size(), 2);
        QCOMPARE(rig.clock.activeTimerCount(), 2);
        QCOMPARE(rig.service->ownName(), QStringLiteral("RENAMED"));
        QVERIFY(rig.network.sent.last().datagram.contains("\"name\":\"RENAMED\",\"color\":3"));
        // A start while running completes at once and changes nothing.
        QVERIFY(rig.start());
        QCOMPARE(rig.network.created.size(), 2);
    }

    // While port 53317 is refused, a start waits 500 ms and then tries a port chosen by the
    // system. Calls made during that wait are queued or joined, and each callback still runs once.
    void startsAndStopsSerialiseAroundAPendingStart() {
        Rig rig;
        rig.network.refusedPorts = {53317};
        int starts = 0;
        int stops = 0;
        rig.service->start([&starts] { ++starts; });
        rig.service->start([&starts] { ++starts; }); // joins the pending start
        QVERIFY(rig.service->isStarting());
        // The socket that could not bind is released before the wait, not kept open through it.
        QCOMPARE(rig.network.liveSockets(), 0);
        rig.clock.advance(499ms);
        QCOMPARE(starts, 0);
        rig.clock.advance(1ms); // the fallback to a system-chosen port
        QCOMPARE(starts, 2);
        QVERIFY(rig.service->isRunning());
        // The fake hands out 40000 when asked for a port of its own choice.
        QCOMPARE(rig.service->boundPort(), quint16(40000));
        QCOMPARE(rig.network.created.size(), 2);
        QCOMPARE(rig.network.liveSockets(), 1);

        // A stop during a pending start waits for it, then stops.
        rig.service->recoverNetwork([](bool) {});
        rig.service->stop([&stops] { ++stops; });
        QCOMPARE(stops, 0);
        rig.service->start([&starts] { ++starts; });
        rig.service->stop([&stops] { ++stops; });
        // The pending start finishes first, and then the queued calls are settled. Both stops and
        // the third start report back, although the last stop decides how the service ends up.
        rig.clock.advance(500ms);
        rig.flush();
        QCOMPARE(stops, 2);
        QCOMPARE(starts, 3);
        QVERIFY(!rig.service->isRunning() && !rig.service->isWanted()); // the last call was a stop
        QCOMPARE(rig.network.liveSockets(), 0);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
    }

    // While announcing is off nothing goes out, not even the answer to a direct request, yet devices are
    // still heard; the switch outlives restarts, and turning it on announces at once, then on the tick.
    void announcingSwitchSilencesEverySendButNotListening() {
        Rig rig;
        QVERIFY(rig.service->isAnnouncing());
        // Switched before the first start, which shows that the setting does not need a running
        // service and is kept until there is one.
        rig.service->setAnnouncing(false);
        rig.service->setAnnouncing(true); // while stopped: no socket, nothing sent
        rig.service->setAnnouncing(false);
        QCOMPARE(rig.network.created.size(), 0);
        QVERIFY(rig.start());
        QVERIFY(rig.service->isRunning());
        Json asking = announcement("ASKER");
        asking["direct"] = true;
        // The asking address is remembered although no answer is sent, and so it appears in the
        // first round after the switch is turned on.
        rig.hear(asking, QStringLiteral("10.1.0.1"));
        rig.flush();
        QCOMPARE(namesOf(rig.service->devices()), QStringList{"ASKER@10.1.0.1"});
        rig.clock.advance(3s);
        bool recovered = false;
        // The restart inside a recovery would normally announce at once, so the switch has to hold
        // there too.
        rig.service->recoverNetwork([&recovered](bool) { recovered = true; });
        QVERIFY(recovered && rig.service->isRunning());
        rig.clock.advance(3s);
        QVERIFY(rig.network.sent.isEmpty());

        const QStringList oneRound = {"255.255.255.255", "10.1.0.1", "192.168.1.255"};
        rig.service->setAnnouncing(true);
        QCOMPARE(rig.network.targets(), oneRound);
        rig.service->setAnnouncing(true); // already on: no extra round
        QCOMPARE(rig.network.sent.size(), 3);
        rig.clock.advance(2s);
        QCOMPARE(rig.network.targets(), oneRound + oneRound);

        rig.service->setAnnouncing(false);
        // This peer would get an immediate round if announcing were on, and 10 seconds would bring
        // further ones, yet the count stays at 6.
        rig.hear(asking, QStringLiteral("10.1.0.2"));
        rig.clock.advance(10s);
        QCOMPARE(rig.network.sent.size(), 6);
    }

    // A start that fails still calls its callback. The service stays wanted, and that is what lets
    // a later recovery start it again.
    void failedStartsLeaveItStoppedAndWanted() {
        Rig rig;
        // Refuses the fixed port and also port 0, which asks the system to choose, so the fallback
        // fails as well.
        rig.network.refusedPorts = {53317, 0};
        bool done = false;
        rig.service->start([&done] { done = true; });
        rig.clock.advance(500ms);
        QVERIFY(done);
        QVERIFY(!rig.service->isRunning() && rig.service->isWanted() && !rig.service->isStarting());
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        QVERIFY(rig.network.sent.isEmpty());

        rig.network.refusedPorts.clear();
        rig.preferences.remove(DeviceNameUtils::kNameKey); // no name yet, and it cannot be stored
        Rig fresh;
        fresh.preferences.remove(DeviceNameUtils::kNameKey);
        // Without a stored name the start has to generate one and store it. That fails here, so
        // the start ends before a socket is created.
        fresh.preferences.setFailWrites(true);
        QVERIFY(fresh.start());
        QVERIFY(!fresh.service->isRunning() && fresh.service->isWanted());
        QCOMPARE(fresh.network.created.size(), 0);
        fresh.preferences.setFailWrites(false);
        bool recovered = false;
        fresh.service->recoverNetwork([&recovered](bool ok) { recovered = ok; });
        QVERIFY(recovered && fresh.service->isRunning());
    }

    // A service nobody has started counts as recovered without doing anything. A wanted one is
    // restarted with fresh addresses and keeps its device list.
    void recoverNetworkRestartsOnlyAWantedService() {
        Rig rig;
        std::optional<bool> result;
        rig.service->recoverNetwork([&result](bool ok) { result = ok; });
        QCOMPARE(result, true);
        QCOMPARE(rig.network.created.size(), 0);
        QVERIFY(!rig.service->isWanted());

        QVERIFY(rig.start());
        rig.hear(announcement());
        rig.interfaces.addresses = {QStringLiteral("10.5.0.2")};
        result.reset();
        rig.service->recoverNetwork([&result](bool ok) { result = ok; });
        // The restart read the new interface address, and one socket has replaced the other.
        rig.flush();
        QCOMPARE(result, true);
        QVERIFY(rig.service->isRunning() && rig.service->isWanted());
        QCOMPARE(rig.service->ownAddresses(), QStringList{"10.5.0.2"});
        QCOMPARE(rig.network.liveSockets(), 1);
        QCOMPARE(rig.network.created.size(), 2);
        QCOMPARE(namesOf(rig.service->devices()), QStringList{"PEER@192.168.1.20"}); // kept through the restart
        // The source that was one of this machine's addresses before is a peer now, and the reverse.
        rig.hear(announcement(), QStringLiteral("192.168.1.10"));
        rig.hear(announcement("SELF-ECHO"), QStringLiteral("10.5.0.2"));
        QCOMPARE(namesOf(rig.service->devices()), (QStringList{"PEER@192.168.1.20", "PEER@192.168.1.10"}));

        // A restart that cannot bind again leaves nothing to expire the kept entries: they go at once.
        rig.network.refusedPorts = {53317, 0};
        rig.lists.clear();
        rig.service->recoverNetwork();
        rig.clock.advance(DiscoveryLimits::kBindRetryDelay);
        rig.flush();
        QVERIFY(!rig.service->isRunning() && rig.service->isWanted());
        // The list is sent once, empty. It was kept for a restart that then failed, and no
        // clean-up timer runs to expire it.
        QCOMPARE(rig.lists, QList<QList<LocalDevice>>{{}});

        // A stop that joins a recovery's stop empties the list as any stop does.
        rig.network.refusedPorts.clear();
        QVERIFY(rig.start());
        rig.hear(announcement());
        rig.network.refusedPorts = {53317};
        rig.service->recoverNetwork(); // its start waits out the fallback port's delay
        QVERIFY(rig.service->isStarting());
        QCOMPARE(namesOf(rig.service->devices()), QStringList{"PEER@192.168.1.20"});
        rig.service->recoverNetwork(); // its stop waits for that start
        rig.service->stop();
        // One delay lets the pending start finish. The recovery's stop follows, and as a plain
        // stop has joined it, the list is emptied and no new start comes after it.
        rig.clock.advance(DiscoveryLimits::kBindRetryDelay);
        rig.flush();
        QVERIFY(!rig.service->isRunning() && !rig.service->isWanted());
        QVERIFY(rig.service->devices().isEmpty());
    }

    // A restart by the lifecycle recovery, after a network change or a wake, while the screen watches:
    // the list never empties and never changes for the devices that keep announcing; a silent one
    // leaves at its usual expiry. Sleep moves the wall clock but not the monotonic one.
    void recoveryRestartKeepsTheList_data() {
        QTest::addColumn<bool>("wake");
        QTest::newRow("network change") << false;
        QTest::newRow("wake after an hour asleep") << true;
    }
    void recoveryRestartKeepsTheList() {
        QFETCH(bool, wake);
        Rig rig;
        FakeConnectivityMonitor connectivity;
        LocalLifecycleRecoveryService recovery(rig.clock, &connectivity);
        // The recovery reaches the discovery service through this function alone and learns the
        // outcome from the callback passed on.
        recovery.setRecoverNetwork(
            [&rig](std::function<void(bool)> done) { rig.service->recoverNetwork(std::move(done)); });
        recovery.init();
        DiscoveredDevicesState state(*rig.service);
        // Watching starts the service, and the flush delivers the first, empty list before any
        // device is heard.
        state.watch();
        rig.flush();
        const QString stays = QStringLiteral("STAYS@10.0.0.1");
        const QString silent = QStringLiteral("SILENT@10.0.0.2");
        rig.hear(announcement("STAYS"), QStringLiteral("10.0.0.1"));
        rig.hear(announcement("SILENT"), QStringLiteral("10.0.0.2")); // its last announcement, at 0 s
        QCOMPARE(namesOf(state.state().devices), (QStringList{stays, silent}));
        // Connected after both devices are listed, so whatever lands here was published during or
        // after the restart.
        QList<QStringList> published;
        QObject::connect(&state, &DiscoveredDevicesState::changed,
                         [&published](const DiscoveredDevices&, const DiscoveredDevices& next) {
                             published.append(namesOf(next.devices));
                         });

        rig.clock.advance(1s);
        if (wake) {
            // If ages were taken from the wall clock, both devices would look an hour old and be
            // removed. The monotonic clock is not shifted.
            rig.clock.shiftUtc(std::chrono::hours(1));
            recovery.onAppResumed();
        } else {
            connectivity.deliver({QStringLiteral("wifi")});
        }
        // Gives the recovery time to run and the restarted service time to settle; both entries
        // are then 3 seconds old at most.
        rig.clock.advance(DiscoveryLimits::kAnnounceInterval);
        rig.flush();
        QCOMPARE(rig.network.created.size(), 2); // the restart took a new socket
        QCOMPARE(rig.network.liveSockets(), 1);
        QVERIFY(!recovery.coordinator()->isRunning());
        QCOMPARE(published, QList<QStringList>{}); // nothing at all reached the screen
        QCOMPARE(namesOf(state.state().devices), (QStringList{stays, silent}));

        // The silent device, last heard at 0 s, leaves at the first clean-up after 10 s (13 s at the latest).
        while (rig.clock.monotonicNowMs() < 13000 + DiscoveryLimits::kAnnounceInterval.count()) {
            // STAYS is heard at each pass, one second apart, and never comes near the expiry.
            // SILENT is last heard at 0 s.
            rig.hear(announcement("STAYS"), QStringLiteral("10.0.0.1"));
            // The restart must not shorten the life of an entry either, so SILENT has to be listed
            // at each pass before 10 s.
            if (rig.clock.monotonicNowMs() < 10000)
                QVERIFY2(namesOf(state.state().devices).contains(silent),
                         qPrintable(QString::number(rig.clock.monotonicNowMs())));
            rig.clock.advance(DiscoveryLimits::kAnnounceInterval / 2);
            rig.flush();
        }
        // One change in the whole run: the list without SILENT. An emptied and refilled list would
        // have added more entries.
        QCOMPARE(published, QList<QStringList>{{stays}});
        QCOMPARE(namesOf(state.state().devices), QStringList{stays});
        state.unwatch();
    }

    void myLinkNeedsNameFingerprintAndAUsableAddress() {
        Rig rig;
        rig.interfaces.addresses = {"10.0.0.5", "172.20.1.2", "192.168.1.4", "169.254.3.3", "8.8.4.4", "172.40.0.1"};
        QVERIFY(rig.start());
        // The service runs and has usable addresses, but without a fingerprint there is no link.
        QVERIFY(!rig.service->myLink()); // no fingerprint yet
        QVERIFY(rig.loadIdentity());
        const std::optional<PeerLink> link = rig.service->myLink();
        QVERIFY(link);
        QCOMPARE(link->name, QStringLiteral("MY-PC"));
        QCOMPARE(link->colorIndex, qint64(1));
        QCOMPARE(link->port, 53318);
        QCOMPARE(link->platform, QStringLiteral("windows"));
        QCOMPARE(link->fingerprint, TestIdentities::a().fingerprint);
        QCOMPARE(link->addresses, (QStringList{"192.168.1.4", "10.0.0.5", "172.20.1.2", "8.8.4.4"}));
        // The identity was loaded after the start, yet the announcement carries its fingerprint,
        // so no restart is needed for that.
        QVERIFY(rig.service->announcement().contains(TestIdentities::a().fingerprint.toLatin1()));

        rig.interfaces.addresses = {"127.0.0.1", "169.254.3.3"};
        // Takes in the changed interfaces. Neither address can be used by a peer, so the service
        // runs on but offers no link.
        rig.service->refresh();
        rig.flush();
        QVERIFY(rig.service->isRunning());
        QVERIFY(!rig.service->myLink());

        // The current link reads the addresses now, also while discovery is stopped (the CLI's identity).
        rig.service->stop();
        rig.flush();
        // Still no link, because the interfaces list nothing but a loopback and a link-local
        // address.
        QVERIFY(!rig.service->currentLink());
        rig.interfaces.addresses = {"10.0.0.9"};
        // A usable address exists again, but myLink depends on the running service and gives
        // nothing while it is stopped.
        QVERIFY(!rig.service->myLink());
        const std::optional<PeerLink> current = rig.service->currentLink();
        QVERIFY(current);
        QCOMPARE(current->addresses, QStringList{"10.0.0.9"});
        QCOMPARE(current->name, QStringLiteral("MY-PC"));
    }

    // The state starts the service for its first watcher and stops it after the last one, so calls
    // to watch and unwatch must be paired.
    void devicesStateStartsFollowsAndStops() {
        Rig rig;
        auto state = std::make_unique<DiscoveredDevicesState>(*rig.service);
        QVERIFY(!rig.service->isRunning()); // nobody watches yet
        state->watch();
        state->watch();
        // The service is running, but its first list is still on its way through the event loop,
        // and until it arrives the state counts as loading.
        QVERIFY(state->state().loading);
        QVERIFY(rig.service->isRunning());
        // Attached before the flush, so the first, empty list is counted as a change.
        QSignalSpy changes(state.get(), &DiscoveredDevicesState::changed);
        rig.flush();
        QCOMPARE(changes.size(), 1);
        QVERIFY(!state->state().loading && state->state().devices.isEmpty());
        rig.hear(announcement());
        QCOMPARE(namesOf(state->state().devices), QStringList{"PEER@192.168.1.20"});
        Json recoloured = announcement();
        recoloured["color"] = 0;
        rig.hear(recoloured);
        // The empty list, the new peer and its new colour make three changes.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(state->state().devices.first().color, 0);
        state->unwatch();
        QVERIFY(rig.service->isRunning()); // one watcher is left
        state->unwatch();
        QVERIFY(!rig.service->isRunning() && !rig.service->isWanted());
        // With no watcher left the state goes back to loading, so a later watcher does not see an
        // old list as current.
        QVERIFY(state->state().loading);
        state->watch();
        // Destroying the state while it is watched has to stop the service too, because no unwatch
        // will follow.
        state.reset();
        QVERIFY(!rig.service->isRunning() && !rig.service->isWanted());
    }
};

// Runs the tests with an application object but no GUI; flush and the wait in loadIdentity depend
// on its event loop.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
