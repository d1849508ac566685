/*
 * Checks how the text a user gives as a send target becomes one device, or a refusal to choose.
 * parse() sorts the text into link, address or name; resolve() then matches it against the devices
 * heard, using remembered fingerprints to settle a shared name. The table rows write heard devices
 * in a short notation that devicesOf() expands, and describe() turns the outcome back into text,
 * so a row is compared as a single string.
 */
#include "discovery/SendTargetResolver.h"

#include <QtTest>

using namespace lumadrop;

namespace {

// A and B differ only in their first group, so telling them apart depends on that group being
// compared.
const QString kFingerprintA =
    QStringLiteral("AA:01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10:11:12:13:14:15:16:17:18:19:1A:1B:1C:1D:1E:1F");
const QString kFingerprintB =
    QStringLiteral("BB:01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10:11:12:13:14:15:16:17:18:19:1A:1B:1C:1D:1E:1F");

// "NAME@IP#F" with F one of A, B, - (no fingerprint) or "" (announced empty), devices separated by ";".
QList<LocalDevice> devicesOf(const QString& layout) {
    QList<LocalDevice> devices;
    for (const QString& item : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString nameAndIp = item.section(QLatin1Char('#'), 0, 0);
        // section() returns an empty string for a missing part too, so an item without "#" is read
        // as announced empty. Writing "-" matches no branch below and leaves the fingerprint
        // unset, which differs from set but empty.
        const QString print = item.section(QLatin1Char('#'), 1, 1);
        LocalDevice device;
        device.name = nameAndIp.section(QLatin1Char('@'), 0, 0);
        device.ip = nameAndIp.section(QLatin1Char('@'), 1, 1);
        device.port = 53318;
        if (print == QLatin1String("A"))
            device.fingerprint = kFingerprintA;
        else if (print == QLatin1String("B"))
            device.fingerprint = kFingerprintB;
        else if (print.isEmpty())
            device.fingerprint = QString();
        devices.append(device);
    }
    return devices;
}

// A resolved outcome must carry a device, since it is dereferenced here without a check.
QString describe(const TargetResolution& resolution) {
    switch (resolution.outcome) {
    case TargetResolution::Outcome::resolved:
        return QStringLiteral("resolved:") + resolution.device->name + QLatin1Char('@') + resolution.device->ip;
    case TargetResolution::Outcome::notFound:
        return QStringLiteral("notFound");
    case TargetResolution::Outcome::ambiguous: {
        QStringList names;
        for (const LocalDevice& device : resolution.candidates)
            names.append(device.name + QLatin1Char('@') + device.ip);
        return QStringLiteral("ambiguous:") + names.join(QLatin1Char(','));
    }
    }
    // Reached only for a value outside the enumeration. The empty text matches no expected string,
    // so such a case fails the test.
    return {};
}

} // namespace

class TestSendTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesLinksAddressesAndNames() {
        // Blanks around the text are dropped, but its letter case is kept.
        QCOMPARE(SendTargetResolver::parse(QStringLiteral("  OFFICE-PC ")).value().kind, SendTarget::Kind::name);
        QCOMPARE(SendTargetResolver::parse(QStringLiteral("  OFFICE-PC ")).value().text, QStringLiteral("OFFICE-PC"));
        const Result<SendTarget> address = SendTargetResolver::parse(QStringLiteral("10.0.0.7"));
        QCOMPARE(address.value().kind, SendTarget::Kind::address);
        QCOMPARE(address.value().text, QStringLiteral("10.0.0.7"));
        QCOMPARE(SendTargetResolver::parse(QStringLiteral(" ")).error().code, QStringLiteral("empty_target"));
        // The scheme alone marks this as a link, so a faulty one is an error and does not fall
        // back to being a device name.
        QCOMPARE(SendTargetResolver::parse(QStringLiteral("lumadrop://peer?v=1")).error().code,
                 QStringLiteral("invalid_peer_link"));

        // Encoding a link and parsing it back checks both directions together.
        PeerLink link;
        link.name = QStringLiteral("DESK");
        link.colorIndex = 2;
        link.port = 53318;
        link.platform = QStringLiteral("linux");
        link.fingerprint = kFingerprintA;
        link.addresses = {QStringLiteral("192.168.1.4"), QStringLiteral("10.0.0.5")};
        const Result<SendTarget> linked = SendTargetResolver::parse(link.encode());
        QCOMPARE(linked.value().kind, SendTarget::Kind::link);
        // A link is exact whatever was heard: nothing heard under its name can replace it.
        const TargetResolution resolution =
            SendTargetResolver::resolve(linked.value(), devicesOf(QStringLiteral("DESK@10.9.9.9#B")), {}, {});
        // The first address in the link is used, not the one heard for DESK, and the fingerprint
        // comes from the link as well.
        QCOMPARE(describe(resolution), QStringLiteral("resolved:DESK@192.168.1.4"));
        QCOMPARE(resolution.device->fingerprint, std::optional<QString>(kFingerprintA));
    }

    void resolution_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("remembered");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        const QStringList rememberA{kFingerprintA};
        QTest::newRow("one device") << "DESK"
                                    << "DESK@10.0.0.2#A;LAPTOP@10.0.0.3#B" << none << "resolved:DESK@10.0.0.2";
        QTest::newRow("name in other case") << "desk"
                                            << "DESK@10.0.0.2#A" << none << "resolved:DESK@10.0.0.2";
        QTest::newRow("nobody") << "DESK"
                                << "LAPTOP@10.0.0.3#B" << none << "notFound";
        // Two different fingerprints under one name are two devices, and neither is chosen for the
        // user, whichever was heard first.
        QTest::newRow("impostor") << "DESK"
                                  << "DESK@10.0.0.9#B;DESK@10.0.0.2#A" << none
                                  << "ambiguous:DESK@10.0.0.9,DESK@10.0.0.2";
        QTest::newRow("impostor in other case")
            << "DESK"
            << "DESK@10.0.0.2#A;desk@10.0.0.9#B" << none << "ambiguous:DESK@10.0.0.2,desk@10.0.0.9";
        // A device without a fingerprint cannot be shown to be the same as A, so it counts as a
        // second candidate.
        QTest::newRow("impostor without fingerprint")
            << "DESK"
            << "DESK@10.0.0.9#-;DESK@10.0.0.2#A" << none << "ambiguous:DESK@10.0.0.9,DESK@10.0.0.2";
        // B was heard first, but A is the only remembered candidate, so memory decides and not
        // order.
        QTest::newRow("remembered one wins")
            << "DESK"
            << "DESK@10.0.0.9#B;DESK@10.0.0.2#A" << rememberA << "resolved:DESK@10.0.0.2";
        // Memory settles nothing when it fits both, so the choice goes back to the user.
        QTest::newRow("both remembered") << "DESK"
                                         << "DESK@10.0.0.9#B;DESK@10.0.0.2#A"
                                         << QStringList{kFingerprintA, kFingerprintB}
                                         << "ambiguous:DESK@10.0.0.9,DESK@10.0.0.2";
        // A is remembered but was not heard here. An unset fingerprint does not count as a match
        // for it, so both devices stay candidates.
        QTest::newRow("remembered elsewhere only")
            << "DESK"
            << "DESK@10.0.0.9#B;DESK@10.0.0.2#-" << rememberA << "ambiguous:DESK@10.0.0.9,DESK@10.0.0.2";
        // The same fingerprint at two addresses is one device, reached at the address heard first.
        QTest::newRow("one device on two networks")
            << "DESK"
            << "DESK@10.0.0.2#A;DESK@192.168.1.2#A" << none << "resolved:DESK@10.0.0.2";
        QTest::newRow("no fingerprint yet") << "DESK"
                                            << "DESK@10.0.0.2#-" << none << "resolved:DESK@10.0.0.2";
        // Unset and empty fingerprints are treated as the same identity, so these two entries
        // collapse into the first instead of being ambiguous.
        QTest::newRow("empty and absent alike") << "DESK"
                                                << "DESK@10.0.0.2#-;DESK@10.0.0.3#" << none << "resolved:DESK@10.0.0.2";
        // An address is matched against the IP alone, so the other DESK does not make it
        // ambiguous.
        QTest::newRow("address") << "10.0.0.2"
                                 << "DESK@10.0.0.9#B;DESK@10.0.0.2#A" << none << "resolved:DESK@10.0.0.2";
        QTest::newRow("address not heard") << "10.0.0.4"
                                           << "DESK@10.0.0.2#A" << none << "notFound";
        QTest::newRow("address is not a name") << "10.0.0.2"
                                               << "10.0.0.2@10.0.0.9#B" << none << "notFound";
        // One address with two fingerprints is as unclear as one name with two, even though the
        // names differ.
        QTest::newRow("two identities at one address")
            << "10.0.0.2"
            << "DESK@10.0.0.2#A;OTHER@10.0.0.2#B" << none << "ambiguous:DESK@10.0.0.2,OTHER@10.0.0.2";
    }
    void resolution() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(QStringList, remembered);
        QFETCH(QString, expected);
        // Stands in for the store of known devices: a fingerprint is remembered when the row lists
        // it.
        const auto isRemembered = [&remembered](const QString& fingerprint) {
            return remembered.contains(fingerprint);
        };
        const TargetResolution resolution =
            SendTargetResolver::resolve(SendTargetResolver::parse(target).value(), devicesOf(heard), isRemembered, {});
        QCOMPARE(describe(resolution), expected);
    }

    void shortFingerprintShowsTheFirstGroups() {
        // Eight of the 32 groups are shown, with an ellipsis for the rest. Unset and empty both
        // become a dash, so there is always something to display.
        QCOMPARE(SendTargetResolver::shortFingerprint(kFingerprintA), QStringLiteral("AA:01:02:03:04:05:06:07:…"));
        QCOMPARE(SendTargetResolver::shortFingerprint(std::nullopt), QStringLiteral("-"));
        QCOMPARE(SendTargetResolver::shortFingerprint(QString()), QStringLiteral("-"));
    }
};

QTEST_GUILESS_MAIN(TestSendTarget)
#include "tst_sendtarget.moc"
