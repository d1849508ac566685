/*
 * Runs the command line program as separate devices in two network namespaces and checks what they
 * hear, refuse and print. B mostly hosts the long-running receiver or announcer, held by a Peer
 * whose output the tests poll, while A runs commands that end by themselves through run(). A test
 * waits until the program in B says it is ready before it starts anything in A. The namespaces are
 * shared by all tests, so address changes are undone when a test ends; otherwise the next one
 * would start on a different network.
 */
#include "TempDir.h"
#include "core/Json.h"
#include "core/SystemClock.h"
#include "discovery/SendTargetResolver.h"
#include "identity/DeviceNameUtils.h"
#include "receive/KnownDevice.h"
#include "receive/KnownDevicesService.h"
#include "storage/EncryptedStoreFactory.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/ProfileDirectory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace lumadrop;

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }
QString nsA() { return env("LUMADROP_NETNS_A"); }
QString nsB() { return env("LUMADROP_NETNS_B"); }
// The variable holds the first three numbers of a /24 network, and the host number is appended as
// the fourth.
QString address(const char* subnetVariable, int host) { return env(subnetVariable) + '.' + QString::number(host); }

// A program inside a network namespace, with what it printed.
class Peer {
public:
    // Starts the program without waiting for it. If it cannot run, that shows only as output that
    // never comes, so tests wait with a time limit and print log().
    Peer(const QString& netns, const QString& program, const QStringList& args) {
        _process.setProgram(QStringLiteral("ip"));
        _process.setArguments(QStringList{"netns", "exec", netns, program} + args);
        // Output is collected while the event loop runs, as it does inside the QTRY macros;
        // between such waits out() and err() do not grow.
        QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                         [this] { _out += _process.readAllStandardOutput(); });
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { _err += _process.readAllStandardError(); });
        _process.start();
    }
    // The connections above hold this object's address, so it must not move. Writing Peer x =
    // Peer(...) still works, because C++17 builds the object in place.
    Peer(Peer&&) = delete;
    ~Peer() {
        // The process is ended while _out and _err still exist: the connected lambdas write to
        // them, and they are destroyed before _process. The command "ip netns exec" turns into the
        // program it starts, so the kill reaches the program itself.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool finished() const { return _process.state() == QProcess::NotRunning; }
    // QProcess gives a meaningful code only after a normal exit, so a crash or a kill is shown as
    // -1.
    int exitCode() const { return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1; }
    const QByteArray& out() const { return _out; }
    const QByteArray& err() const { return _err; }
    // Every JSON object printed on its own line.
    QList<Json> events() const {
        // Parses the whole output again at each call. A line that has only partly arrived is not
        // valid JSON and is passed over until the rest is there. Plain text is skipped as well,
        // and so is a line that is just a number, which would parse.
        QList<Json> events;
        for (const QByteArray& line : _out.split('\n')) {
            const Result<Json> event = JsonParser::parse(std::string_view(line.constData(), std::size_t(line.size())));
            if (event.ok() && (event->is_object() || event->is_array()))
                events.append(event.value());
        }
        return events;
    }
    // Gives the first event of the kind, or a null value if there is none yet, which is what the
    // polling tests check for.
    Json event(const char* kind) const {
        for (const Json& event : events()) {
            if (event.is_object() && event.value("event", "") == kind)
                return event;
        }
        return nullptr;
    }
    QString log() const { return QString::fromUtf8(_out + "\nstderr: " + _err); }

private:
    QProcess _process;
    QByteArray _out;
    QByteArray _err;
};

// Runs a lumadrop-cli command to its end.
struct Finished {
    int exitCode;
    QByteArray out;
    QByteArray err;
    Json last; // the last JSON line printed

    QByteArray log() const { return out + "\nstderr: " + err; }
};
// Blocks until the command ends and kills it at the time limit, in which case the exit code is -1.
Finished run(const QString& netns, const QStringList& args, int timeoutMs = 60000) {
    QProcess process;
    process.start(QStringLiteral("ip"), QStringList{"netns", "exec", netns, env("LUMADROP_CLI")} + args);
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    // After a kill this waits for the process to be really gone, so that its exit status is final;
    // if it has already ended, the call returns at once.
    process.waitForFinished(5000);
    Finished finished{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      process.readAllStandardOutput(), process.readAllStandardError(), Json()};
    // Later lines overwrite earlier ones, and text that is not JSON is ignored, so the final
    // result wins over progress lines printed before it.
    for (const QByteArray& line : finished.out.split('\n')) {
        const Result<Json> json = JsonParser::parse(std::string_view(line.constData(), std::size_t(line.size())));
        if (json.ok())
            finished.last = json.value();
    }
    return finished;
}

bool ip(const QStringList& args) { return QProcess::execute(QStringLiteral("ip"), args) == 0; }

// Runs its action when the scope ends, whatever the outcome of the test.
class Undo {
public:
    // A failing QVERIFY returns from the test at once and would jump over clean-up code at its
    // end. A destructor still runs, provided the object is created before the first check that can
    // fail.
    explicit Undo(std::function<void()> action) : _action(std::move(action)) {}
    ~Undo() { _action(); }

private:
    std::function<void()> _action;
};

struct Identity {
    QString name;
    QString fingerprint;
    // Kept as raw JSON because it need not be a string; the test checks the type before reading
    // it.
    Json peerLink;
};
Identity identityOf(const QString& netns, const QString& profile) {
    const Finished identity = run(netns, {"--config", profile, "identity", "--json"});
    return {QString::fromStdString(identity.last.value("name", "")),
            QString::fromStdString(identity.last.value("fingerprint", "")), identity.last.value("peerLink", Json())};
}

// The devices that a fresh peer in the namespace hears within a few seconds.
Json devicesHeard(const QString& netns, const QString& profile) {
    return run(netns, {"--config", profile, "devices", "--wait", "3", "--json"}).last;
}
// Name and address must match in the same entry, so a device still listed under an old address
// does not count.
bool hears(const Json& devices, const QString& name, const QString& ip) {
    for (const Json& device : devices) {
        if (device.value("name", "") == name.toStdString() && device.value("ip", "") == ip.toStdString())
            return true;
    }
    return false;
}

// What a remembered device is: an entry in the known devices of the profile.
bool remember(const QString& profileDir, const QString& name, const QString& fingerprint) {
    // Writes the entry into the profile directly, without the command line program. The store is
    // closed when this returns, before the next command opens the same profile.
    SystemClock clock;
    const Result<ProfileDirectory> profile = ProfileDirectory::open(profileDir);
    if (!profile.ok())
        return false;
    std::unique_ptr<EncryptedStore> secrets = EncryptedStoreFactory::create(profile.value(), clock);
    std::optional<Result<void>> opened;
    secrets->open([&opened](Result<void> result) { opened = result; });
    // Opening may be answered later through the event loop, so it is turned here for at most 20
    // seconds.
    QDeadlineTimer deadline(20000);
    while (!opened && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!opened || !opened->ok())
        return false;
    JsonPreferencesStore preferences(profile->preferencesFile());
    return KnownDevicesService(*secrets, preferences).add(knownDeviceEntry(name, fingerprint)).ok();
}

// Requests are accepted without a prompt, as nobody is there to answer, and printed as JSON so
// that event() can find them.
QStringList receiverArgs(const TempDir& dir) {
    return {"--config", dir.file("receiver"), "receive", "--accept-all", "--save-dir", dir.file("inbox"), "--json"};
}

// Has the form of a real fingerprint, 32 pairs and 31 colons, so it is not turned down for its
// shape.
const QString kForgedFingerprint =
    QStringLiteral("EE:01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10:11:12:13:14:15:16:17:18:19:1A:1B:1C:1D:1E:1F");

} // namespace

class TestLanPeers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QString missing;
        if (qEnvironmentVariableIsSet("LUMADROP_NETNS_UNAVAILABLE"))
            missing = env("LUMADROP_NETNS_UNAVAILABLE");
        else if (!qEnvironmentVariableIsSet("LUMADROP_NETNS_A"))
            missing = QStringLiteral("run through tst_lanpeers.run, which makes the network namespaces");
        // Elsewhere a machine without namespaces just skips the suite; in CI that would let it go
        // unrun without anybody noticing, so there it fails.
        if (!missing.isEmpty() && qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(missing));
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    // identity shows the peer link as soon as the machine has a usable address; discovery need not run.
    void identityShowsThePeerLink() {
        TempDir dir;
        const Identity b = identityOf(nsB(), dir.file("b"));
        QVERIFY2(b.peerLink.is_string(), b.peerLink.dump().c_str());
        const QString link = QString::fromStdString(b.peerLink.get<std::string>());
        // The link carries B's address, host 2 of the subnet, and the fingerprint without its
        // colons: 95 - 31 = 64 hex digits.
        QVERIFY2(link.contains("&a=" + address("LUMADROP_SUBNET", 2)), qPrintable(link));
        QVERIFY2(link.contains("&f=" + QString(b.fingerprint).remove(':')), qPrintable(link));
    }

    // A device that announces someone else's name more often than they do gets nothing: the name is
    // refused as ambiguous, with both candidates listed, until the sender remembers the real one. An
    // address or a peer link stays exact all along.
    void anImpostorsNameIsRefusedUnlessOneIsRemembered() {
        TempDir dir;
        const QString real = address("LUMADROP_SUBNET", 2);
        const QString forged = address("LUMADROP_SUBNET", 3);
        // Uses the profile that the receiver opens next, so the name and fingerprint are those the
        // receiver will announce.
        const Identity b = identityOf(nsB(), dir.file("receiver"));
        QVERIFY(!b.name.isEmpty() && b.fingerprint.size() == 95);
        Peer receiver = Peer(nsB(), env("LUMADROP_CLI"), receiverArgs(dir));
        QTRY_VERIFY2_WITH_TIMEOUT(!receiver.event("listening").is_null(), qPrintable(receiver.log()), 30000);

        // The forged device gets an address of its own on B's link, so A sees two devices with one
        // name at hosts 2 and 3.
        QVERIFY(ip({"-n", nsB(), "addr", "add", forged + "/24", "dev", env("LUMADROP_LINK_B")}));
        Undo removeForged([&] { ip({"-n", nsB(), "addr", "del", forged + "/24", "dev", env("LUMADROP_LINK_B")}); });
        // Host 255 is the broadcast address of the /24 network, so A hears these announcements
        // too.
        Peer impostor(nsB(), env("LUMADROP_ANNOUNCER"),
                      {"--from", forged, "--to", address("LUMADROP_SUBNET", 255), "--name", b.name, "--fingerprint",
                       kForgedFingerprint, "--interval", "300"});
        QTRY_VERIFY_WITH_TIMEOUT(impostor.out().contains("announcing"), 10000);

        // Used twice with the same profile, so the only thing that differs between the refusal and
        // the success is the remembered device.
        const QStringList send{"send", "--json", "--wait", "4", "--to", b.name, "--text", "for B only"};
        const Finished refused = run(nsA(), QStringList{"--config", dir.file("sender")} + send);
        QVERIFY2(refused.exitCode == 2, refused.log().constData());
        const QString complaint = QString::fromUtf8(refused.err);
        QVERIFY2(complaint.contains("several devices are called " + b.name), qPrintable(complaint));
        // The name is the same in both lines; only the address and the short fingerprint let the
        // user tell the devices apart.
        const QStringList candidates{b.name + "  " + real + "  " + SendTargetResolver::shortFingerprint(b.fingerprint),
                                     b.name + "  " + forged + "  " +
                                         SendTargetResolver::shortFingerprint(kForgedFingerprint)};
        for (const QString& line : candidates)
            QVERIFY2(complaint.contains(line), qPrintable(complaint));
        // The refusal comes before anything is sent: even the real device has seen no request.
        QVERIFY2(receiver.event("request").is_null(), qPrintable(receiver.log()));

        // The impostor goes on announcing, so the next send succeeds only because the remembered
        // fingerprint settles which device is meant.
        QVERIFY(remember(dir.file("sender"), b.name, b.fingerprint));
        const Finished sent = run(nsA(), QStringList{"--config", dir.file("sender")} + send);
        QVERIFY2(sent.exitCode == 0, sent.log().constData());
        QCOMPARE(sent.last.value("sent", 0), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(!receiver.event("complete").is_null(), qPrintable(receiver.log()), 10000);

        // A sender that remembers nobody reaches the real device by its address.
        const Finished byAddress =
            run(nsA(), {"--config", dir.file("other"), "send", "--json", "--wait", "4", "--to", real, "--text", "hi"});
        // This profile is new and the name is still claimed twice, so the address alone has to be
        // enough.
        QVERIFY2(byAddress.exitCode == 0, byAddress.log().constData());
    }

    // Names, sender names and file names come from peers: the terminal shows their control characters
    // and escape sequences as text instead of obeying them.
    void peerChosenNamesAreEscapedOnTheTerminal() {
        TempDir dir;
        // Obeyed by a terminal, the first sequence would set the window title and the second clear
        // the screen; U+202E would show the text after it from right to left.
        const QString evil = QStringLiteral("EVIL\x1b]0;owned\x07\x1b[2J\u202eNAME");
        const QString shown = QStringLiteral("EVIL\\x1b]0;owned\\x07\\x1b[2J\\u202eNAME");
        {
            // This scope ends the announcer before the receiver starts, so the forged device no
            // longer speaks from B's address.
            Peer announcer(nsB(), env("LUMADROP_ANNOUNCER"),
                           {"--from", address("LUMADROP_SUBNET", 2), "--to", address("LUMADROP_SUBNET", 255), "--name",
                            evil, "--fingerprint", kForgedFingerprint});
            QTRY_VERIFY_WITH_TIMEOUT(announcer.out().contains("announcing"), 10000);
            const Finished devices = run(nsA(), {"--config", dir.file("a"), "devices", "--wait", "2.5"});
            // On failure the output is percent-encoded, so the raw sequences do not act on the
            // terminal that shows the test log.
            QVERIFY2(QString::fromUtf8(devices.out).contains(shown),
                     devices.out.toPercentEncoding(" \t\n:").constData());
            QVERIFY(!devices.out.contains('\x1b') && !devices.out.contains('\x07'));
        }

        // A sender whose name and file carry escape sequences, to a receiver printing plain lines.
        QDir().mkpath(dir.file("sender"));
        {
            // The name is put into the preferences before the sender first runs, so it starts with
            // this name instead of one of its own.
            JsonPreferencesStore preferences(dir.file("sender") + "/preferences.json");
            QVERIFY(preferences.setString(DeviceNameUtils::kNameKey, evil));
        }
        // File names on Linux may contain an escape byte; this sequence would turn the following
        // text red.
        const QString file = dir.file("a\x1b[31mred.txt");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("red") == 3);
        out.close();
        // Started without --json, because the plain lines meant for people are what is checked
        // here. Readiness is therefore read from the text and not from an event.
        Peer receiver(nsB(), env("LUMADROP_CLI"),
                      {"--config", dir.file("receiver"), "receive", "--accept-all", "--save-dir", dir.file("inbox")});
        QTRY_VERIFY2_WITH_TIMEOUT(receiver.out().contains("Receiving on port"), qPrintable(receiver.log()), 30000);
        const Finished sent =
            run(nsA(), {"--config", dir.file("sender"), "send", "--json", "--to", address("LUMADROP_SUBNET", 2), file});
        QVERIFY2(sent.exitCode == 0, sent.log().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(receiver.out().contains("Received 1 file"), qPrintable(receiver.log()), 10000);
        // The server already drops control characters from sender names; what it keeps is shown escaped.
        const QString printed = QString::fromUtf8(receiver.out());
        // The regular expression looks for a literal backslash before u202e. The part in between
        // is left open, since the control characters there were dropped before printing.
        QVERIFY2(printed.contains(QRegularExpression("Request from EVIL.*\\\\u202eNAME")), qPrintable(printed));
        QVERIFY2(!printed.contains(QChar(0x1b)) && !printed.contains(QChar(0x07)) && !printed.contains(QChar(0x202e)),
                 qPrintable(printed));
    }

    // Moving to another network of the same kind keeps the connection kinds: the new addresses must
    // still be collected, or the device keeps announcing to a subnet it has left and nobody hears it.
    void ownAddressesFollowAMoveToAnotherSubnet() {
        TempDir dir;
        const Identity b = identityOf(nsB(), dir.file("receiver"));
        Peer receiver = Peer(nsB(), env("LUMADROP_CLI"), receiverArgs(dir));
        QTRY_VERIFY2_WITH_TIMEOUT(!receiver.event("listening").is_null(), qPrintable(receiver.log()), 30000);
        // Shows that B is heard on the first subnet, so silence after the move can be put down to
        // the move.
        QVERIFY2(hears(devicesHeard(nsA(), dir.file("a")), b.name, address("LUMADROP_SUBNET", 2)), qPrintable(b.name));

        const auto move = [](const QString& netns, const QString& link, const QString& from, const QString& to) {
            // The new address comes first, so the link never goes without one (the kinds stay the same).
            return ip({"-n", netns, "addr", "add", to + "/24", "dev", link}) &&
                   ip({"-n", netns, "addr", "del", from + "/24", "dev", link});
        };
        // Set up before the moves, so a failure between them is undone too. For a side that has
        // not moved, adding the address it still has fails, and the && then leaves everything as
        // it is.
        Undo moveBack([&] {
            move(nsA(), env("LUMADROP_LINK_A"), address("LUMADROP_OTHER_SUBNET", 1), address("LUMADROP_SUBNET", 1));
            move(nsB(), env("LUMADROP_LINK_B"), address("LUMADROP_OTHER_SUBNET", 2), address("LUMADROP_SUBNET", 2));
        });
        // The receiver keeps running while its address changes. A has to follow, or the two would
        // be on different subnets.
        QVERIFY(
            move(nsB(), env("LUMADROP_LINK_B"), address("LUMADROP_SUBNET", 2), address("LUMADROP_OTHER_SUBNET", 2)));
        QVERIFY(
            move(nsA(), env("LUMADROP_LINK_A"), address("LUMADROP_SUBNET", 1), address("LUMADROP_OTHER_SUBNET", 1)));
        // Each look takes a few seconds of its own: count the time, not the looks.
        QDeadlineTimer deadline(20000);
        // Each look starts a new command in A, which finds A's current address by itself. Only the
        // receiver in B has lived through the move, so it is the one that must notice its new
        // address.
        bool heard = false;
        while (!heard && !deadline.hasExpired())
            heard = hears(devicesHeard(nsA(), dir.file("a")), b.name, address("LUMADROP_OTHER_SUBNET", 2));
        QVERIFY2(heard, qPrintable(receiver.log()));
    }
};

// Runs the tests on a QCoreApplication: QProcess and the QTRY waits need its event loop, but no
// display is needed.
QTEST_GUILESS_MAIN(TestLanPeers)
#include "tst_lanpeers.moc"
