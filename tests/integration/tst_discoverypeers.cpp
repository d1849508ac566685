/*
 * Starts two discovery peers in separate network namespaces and checks that they find each other,
 * follow changes of name and color, and drop a peer that has gone silent. Each Peer object wraps
 * one process: commands go in as lines on its standard input, and JSON events from its standard
 * output update the state that the test polls. That state changes only while the event loop runs,
 * so the test waits with the QTRY macros. Environment variables supply the namespaces, addresses
 * and the peer program, and without the namespaces the suite is skipped.
 */
#include "TempDir.h"
#include "core/Json.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lumadrop;

namespace {

// One discovery_peer process in its namespace, with the device lists it printed.
class Peer {
public:
    Peer(const QString& netns, const QString& name, int color) {
        _process.setProgram(QStringLiteral("ip"));
        _process.setArguments({"netns", "exec", netns, qEnvironmentVariable("LUMADROP_DISCOVERY_PEER"), "--profile",
                               _profile.path(), "--name", name, "--color", QString::number(color)});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Connected before start() so that no early output is missed. The lambda holds this, so a
        // Peer must stay where it was built. Errors are forwarded to the test's own output and
        // never reach the JSON parser.
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { _read(); });
        _process.start();
    }
    ~Peer() {
        // A test that fails halfway leaves without sending quit, so the process is killed here and
        // waited for, at most 2 s.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

    void command(const QByteArray& line) { _process.write(line + '\n'); }
    bool started() const { return _starts > 0; }
    bool stopped() const { return _stopped; }
    // The latest listed device with this name and address, or null.
    Json device(const QString& name, const QString& ip) const {
        // Name and address must both match, so a device that was renamed or is seen at another
        // address counts as not listed.
        for (const Json& device : _devices) {
            if (device["name"] == name.toStdString() && device["ip"] == ip.toStdString())
                return device;
        }
        return nullptr;
    }
    bool lists(const QString& name, const QString& ip) const { return !device(name, ip).is_null(); }
    // One member of that device, or null while it is not listed (a restart empties the list).
    Json field(const QString& name, const QString& ip, const char* key) const {
        const Json found = device(name, ip);
        return found.is_object() ? found.value(key, Json()) : Json();
    }
    QString dump() const { return QString::fromStdString(_devices.dump()); }
    QProcess& process() { return _process; }

private:
    void _read() {
        // Takes complete lines only. A half-received one stays in the buffer until the next
        // signal, so an event is not parsed in pieces.
        while (_process.canReadLine()) {
            const QByteArray line = _process.readLine().trimmed();
            const Result<Json> event = JsonParser::parse(std::string_view(line.constData(), std::size_t(line.size())));
            if (!event.ok() || !event->is_object())
                continue;
            const Json& json = event.value();
            const std::string kind = json.value("event", std::string());
            // Each event replaces the whole list, which is how a forgotten device disappears from
            // it. A started event that does not report running as true is not counted.
            if (kind == "devices")
                _devices = json.value("devices", Json::array());
            else if (kind == "started" && json.value("running", false))
                ++_starts;
            else if (kind == "stopped")
                _stopped = true;
        }
    }

    // Declared before the process so that it is destroyed after it: the profile folder outlives
    // the program that uses it.
    TempDir _profile;
    QProcess _process;
    Json _devices = Json::array();
    int _starts = 0;
    bool _stopped = false;
};

} // namespace

class TestDiscoveryPeers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The variable's value is the reason shown for the skip. Skipping in initTestCase skips
        // every test of the class.
        if (qEnvironmentVariableIsSet("LUMADROP_NETNS_UNAVAILABLE"))
            QSKIP(qPrintable(qEnvironmentVariable("LUMADROP_NETNS_UNAVAILABLE")));
        if (!qEnvironmentVariableIsSet("LUMADROP_NETNS_A"))
            QSKIP("run through tst_discoverypeers.run, which makes the network namespaces");
    }

    void peersFindFollowAndForgetEachOther() {
        const QString addressA = qEnvironmentVariable("LUMADROP_PEER_A_ADDRESS");
        const QString addressB = qEnvironmentVariable("LUMADROP_PEER_B_ADDRESS");
        Peer a(qEnvironmentVariable("LUMADROP_NETNS_A"), QStringLiteral("ALPHA-FOX"), 1);
        Peer b(qEnvironmentVariable("LUMADROP_NETNS_B"), QStringLiteral("BRAVO-OWL"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(a.started() && b.started(), 5000);

        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.lists("BRAVO-OWL", addressB) && b.lists("ALPHA-FOX", addressA), 3000);
        const Json bravo = a.device("BRAVO-OWL", addressB);
        QCOMPARE(bravo["color"], Json(2));
        QCOMPARE(bravo["port"], Json(53318));
        QCOMPARE(bravo["platform"], Json("windows"));
        QCOMPARE(bravo["version"], Json("1.0.0"));
        QVERIFY(bravo["fingerprint"].is_string());
        QCOMPARE(b.field("ALPHA-FOX", addressA, "color"), Json(1));
        // Each hears only the other, never itself.
        QVERIFY2(!a.lists("ALPHA-FOX", addressA) && !a.lists("ALPHA-FOX", addressB), qPrintable(a.dump()));

        // Fingerprints arrive once the new profiles' identities are generated.
        const auto fingerprintLength = [&] {
            // Gives 0 while the device is not listed or has no string here, so the comparison
            // below simply tries again.
            const Json fingerprint = a.field("BRAVO-OWL", addressB, "fingerprint");
            return fingerprint.is_string() ? fingerprint.get<std::string>().size() : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(fingerprintLength(), std::size_t(95), 8000);

        a.command("rename ALPHA-LYNX");
        QTRY_VERIFY_WITH_TIMEOUT(b.lists("ALPHA-LYNX", addressA), 3000);
        b.command("color 3");
        QTRY_COMPARE_WITH_TIMEOUT(a.field("BRAVO-OWL", addressB, "color"), Json(3), 3000);

        b.command("quit");
        QTRY_VERIFY_WITH_TIMEOUT(b.stopped(), 3000);
        // The wait for the device to vanish is measured from the stopped event, not from the end
        // of the process.
        clock.restart();
        QTRY_COMPARE_WITH_TIMEOUT(b.process().state(), QProcess::NotRunning, 3000);
        // Its last announcement went out at most one interval (2 s) before the stop.
        QTRY_VERIFY_WITH_TIMEOUT(!a.lists("BRAVO-OWL", addressB), 14000);
        const qint64 gone = clock.elapsed();
        // Leaving the list sooner than 8 s after the stop would mean that the peer was dropped too
        // early. The wait above runs to 14 s, past the upper limit of 13.5 s, so a slightly late
        // removal fails here with its measured time.
        QVERIFY2(gone >= 8000 && gone <= 13500, qPrintable(QString::number(gone)));
        // The list holds what the last event said, so this confirms that the remaining peer is
        // still alive after losing the other.
        QVERIFY(a.process().state() == QProcess::Running);
        a.command("quit");
        QTRY_COMPARE_WITH_TIMEOUT(a.process().state(), QProcess::NotRunning, 3000);
        QCOMPARE(a.process().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryPeers)
#include "tst_discoverypeers.moc"
