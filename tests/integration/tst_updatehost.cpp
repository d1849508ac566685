/*
 * Runs the update service against real HTTPS hosts on loopback addresses and checks what it
 * accepts, downloads, keeps and hands to a launcher. A certificate authority and two hosts are
 * made once and shared; their answers and recorded paths are emptied before each test. A typical
 * test sets answers by path, builds a service that trusts this authority, checks for an update,
 * downloads it, and compares the outcome with the paths requested and the files left on disk.
 * Time-outs run on a clock that the tests advance by hand, while the network traffic takes real
 * time.
 */
#include "core/VirtualClock.h"
#include "platform/AlertWindow.h"
#include "platform/DesktopNotifications.h"
#include "platform/InstallerLauncher.h"
#include "platform/linux/LinuxInstallerLauncher.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// Names that tst_updatehost.run puts into the namespace's /etc/hosts.
const QString kUpdateHost = QStringLiteral("updates.lumadrop.test");
// The hosts' certificate covers this name too, so a request to it would succeed; if none arrives,
// that is the service's decision and not a TLS failure.
const QString kMirrorHost = QStringLiteral("mirror.lumadrop.test");
const QString kCurrent = QStringLiteral("1.0.1+21");

// HTTPS on port 443 of one loopback address, answering each path as the test says and recording what
// reached it.
class UpdateHost : public QObject {
public:
    // The raw response, header included, so that a test can declare a wrong length, cut a body
    // short or send nothing at all.
    struct Answer {
        QByteArray bytes;
        bool close = false; // end the body by closing (an answer without a length)
    };

    UpdateHost(const QSslConfiguration& tls, const QHostAddress& address) {
        _server.setSslConfiguration(tls);
        // The read handler is attached as the handshake starts, before a decrypted request can
        // arrive, so the first readyRead is not missed.
        connect(&_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) {
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { _read(socket); });
        });
        // The sockets are served through the handler above, but they must still be taken from the
        // queue: a server stops accepting once its pending queue is full. They remain children of
        // the server and are deleted with it.
        connect(&_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (_server.hasPendingConnections())
                _server.nextPendingConnection();
        });
        listening = _server.listen(address, 443);
    }

    // Builds a header block; head(404, 0) gives a status line, "Content-Length: 0" and the empty
    // line. Without a length that header is left out, and the body ends when the connection
    // closes. Lines in extra must bring their own line ends. The length is not checked against the
    // body, which the tests for false lengths rely on.
    static QByteArray head(int status, std::optional<qint64> length, const QByteArray& extra = {}) {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + extra;
        if (length)
            text += "Content-Length: " + QByteArray::number(*length) + "\r\n";
        return text + "\r\n";
    }
    static Answer ok(const QByteArray& body) { return {head(200, body.size()) + body}; }

    // A constructor cannot return a failure, so initTestCase checks this flag before any test
    // runs.
    bool listening = false;
    QHash<QByteArray, Answer> answers;
    // Requested paths in order of arrival, including those that have no answer set. Tests count
    // them to prove that something was, or was not, fetched.
    QList<QByteArray> paths;

private:
    // A request may arrive in pieces, and one connection may carry several, so text is collected
    // per socket and cut at each empty line. This suits requests without a body, the kind the
    // tests cause.
    void _read(QSslSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            // "GET /version.json HTTP/1.1" splits into three parts, and part 1 is the path. A
            // malformed line yields an empty path instead of a failed index.
            const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
            buffer.remove(0, end + 4);
            paths.append(path);
            // An unknown path gets a complete 404 rather than silence, so the client need not wait
            // for a time-out.
            const Answer answer = answers.value(path, Answer{head(404, 0)});
            // Empty bytes write nothing: the host then stays silent, or just closes if close is
            // set. Closing waits until written data has been sent.
            socket->write(answer.bytes);
            if (answer.close)
                socket->disconnectFromHost();
        }
    }

    // Declared before the server and so destroyed after it, which means the buffers outlive the
    // sockets the server owns.
    QHash<QSslSocket*, QByteArray> _buffers;
    QSslServer _server;
};

// Keeps each toast with its callback at the same index, so a test can play the user's click by
// calling clicks[0] for the first toast. Nothing appears on a desktop.
struct RecordingToasts : DesktopNotifications {
    QList<DesktopToast> shown;
    QList<Activated> clicks;
    Handle show(const DesktopToast& toast, Activated activated) override {
        shown.append(toast);
        clicks.append(std::move(activated));
        return Handle(shown.size());
    }
    void close(Handle) override {}
};

// Never reports itself in front, even after being raised, so raised counts each request to come
// forward.
struct CountingWindow : AlertWindow {
    int raised = 0;
    bool isInFront() const override { return false; }
    void bringToFront() override { ++raised; }
};

// Claims success without running anything. One instance serves all tests and init does not clear
// it, so a test that compares the list must know what earlier tests left there.
struct RecordingLauncher : InstallerLauncher {
    QStringList launched;
    bool launch(const QString& path) override {
        launched.append(path);
        return true;
    }
};

// Empty arguments leave their key out instead of writing an empty string. A manifest made from a
// version alone thus has just version and url, the release page whose path ends in that version.
QByteArray manifestJson(const QString& version, const QString& installer = {}, const QByteArray& sha256 = {}) {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("url"), QStringLiteral("https://%1/releases/%2").arg(kUpdateHost, version)}};
    if (!installer.isEmpty())
        object.insert(QStringLiteral("installer"), installer);
    if (!sha256.isEmpty())
        object.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Returns false if the program cannot start, runs longer than 30 seconds or exits with another
// code than 0. The merged output is logged then, since the caller only sees the bool.
bool run(const QString& program, const QStringList& arguments, const QString& dir) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << process.readAll();
        return false;
    }
    return true;
}

} // namespace

class TestUpdateHost : public QObject {
    Q_OBJECT

    QTemporaryDir _pki;
    QSslCertificate _ca;
    QSslConfiguration _tls;
    QTemporaryDir _temp;
    std::unique_ptr<UpdateHost> _updates;
    std::unique_ptr<UpdateHost> _mirror;
    VirtualClock _clock;
    RecordingLauncher _launcher;

    // Each call gives a new service that has announced and downloaded nothing yet, while clock and
    // launcher are shared between tests. Without the test authority, only the system's authorities
    // remain to vouch for the hosts.
    std::unique_ptr<WinUpdateService> service(bool trustTestCa = true, const QString& downloadDir = {}) {
        WinUpdateService::Options options;
        options.host = kUpdateHost;
        options.currentVersion = kCurrent;
        options.downloadDir = downloadDir.isEmpty() ? _temp.path() : downloadDir;
        if (trustTestCa)
            options.extraCaCertificates = {_ca};
        return std::make_unique<WinUpdateService>(_clock, nullptr, nullptr, _launcher, options);
    }

    // Turns the callback into a return value while the event loop runs. The wait sits in a lambda
    // called on the spot because the QTRY macros leave by a plain return, which a function with a
    // result does not allow. After a time-out the failure is already recorded, so the error
    // returned here cannot make a row that expects error pass.
    static WinUpdateCheckResult check(WinUpdateService& service) {
        std::optional<WinUpdateCheckResult> result;
        service.checkForUpdate(true, [&](WinUpdateCheckResult r) { result = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        return result.value_or(WinUpdateCheckResult::error);
    }

    // An empty result means the callback never came, which equals neither true nor false in a
    // comparison. The shared pointer keeps the result alive for a callback that arrives after the
    // time-out.
    static std::optional<bool> download(WinUpdateService& service) {
        auto result = std::make_shared<std::optional<bool>>();
        service.download([result](bool ok) { *result = ok; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 30000); }();
        return *result;
    }

    // Lists files directly in the shared folder, not in subfolders. downloadFailures expects none,
    // which depends on the order of the tests: olderInstallersAreRemoved leaves a file here, but
    // runs later.
    QStringList installers() const { return QDir(_temp.path()).entryList(QDir::Files); }

    QString installerUrl(const QString& name) const { return QStringLiteral("https://%1/%2").arg(kUpdateHost, name); }

    // Publishes only the manifest; the answer for the installer itself must be set separately. The
    // path starts with a slash, which mid(1) drops because installerUrl adds one: "/setup.deb"
    // becomes "setup.deb".
    void offer(const QString& version, const QByteArray& path, const QByteArray& sha256) {
        _updates->answers["/version.json"] =
            UpdateHost::ok(manifestJson(version, installerUrl(QString::fromLatin1(path.mid(1))), sha256));
    }

private Q_SLOTS:
    void initTestCase() {
        QString missing;
        if (qEnvironmentVariableIsSet("LUMADROP_UPDATE_HOSTS_UNAVAILABLE"))
            missing = qEnvironmentVariable("LUMADROP_UPDATE_HOSTS_UNAVAILABLE");
        else if (!qEnvironmentVariableIsSet("LUMADROP_UPDATE_HOSTS"))
            missing = QStringLiteral("run through tst_updatehost.run, which makes the namespaces and host names");
        // On CI a missing environment is a failure, so the suite cannot drop out unnoticed;
        // elsewhere it is skipped. Either one here keeps all test functions from running.
        if (!missing.isEmpty() && qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(missing));
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));

        // A certificate authority of this run, and the hosts' certificate signed by it.
        const QString dir = _pki.path();
        const QString openssl = QStringLiteral("openssl");
        // The authority needs CA:TRUE and the right to sign certificates, or the chain would be
        // rejected. -nodes leaves the key without a passphrase, so openssl does not stop to ask
        // for one.
        QVERIFY(run(openssl,
                    {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                     "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Lumadrop Update Test CA", "-addext",
                     "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                    dir));
        QVERIFY(run(openssl,
                    {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                     "host.key", "-out", "host.csr", "-subj", "/CN=" + kUpdateHost},
                    dir));
        // Host names are matched against the subjectAltName entries, so both hosts are listed
        // there and can share one certificate.
        QFile extensions(dir + "/host.ext");
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        extensions.write("subjectAltName=DNS:" + kUpdateHost.toLatin1() + ",DNS:" + kMirrorHost.toLatin1() +
                         "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // Closing writes the buffered text to disk before openssl, a separate process, reads the
        // file.
        extensions.close();
        QVERIFY(run(openssl,
                    {"x509", "-req", "-in", "host.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                     "host.pem", "-days", "2", "-extfile", "host.ext"},
                    dir));
        // A file that cannot be opened gives empty bytes, from which a null certificate or key
        // results; the null checks below then stop the suite.
        const auto load = [&](const QString& name) {
            QFile file(dir + "/" + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        _ca = QSslCertificate(load("ca.pem"));
        QVERIFY(!_ca.isNull());
        _tls = QSslConfiguration::defaultConfiguration();
        _tls.setLocalCertificate(QSslCertificate(load("host.pem")));
        _tls.setPrivateKey(QSslKey(load("host.key"), QSsl::Ec));
        QVERIFY(!_tls.privateKey().isNull());
        // Two loopback addresses let both hosts listen on port 443 at the same time.
        _updates = std::make_unique<UpdateHost>(_tls, QHostAddress(QStringLiteral("127.0.0.1")));
        _mirror = std::make_unique<UpdateHost>(_tls, QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(_updates->listening && _mirror->listening);
    }

    // Runs before each test function and each data row. The hosts live for the whole run, so exact
    // request counts hold only because the paths are cleared here.
    void init() {
        _updates->answers.clear();
        _updates->paths.clear();
        _mirror->answers.clear();
        _mirror->paths.clear();
    }

    // Newer, equal and older versions against 1.0.1+21; a newer version is announced once per version.
    void checksCompareVersions() {
        auto updates = service();
        RecordingToasts toasts;
        CountingWindow window;
        updates->setDesktop(&toasts, &window);

        // Same version, build 22 against 21: newer by the build alone. The toast's title leaves
        // the build out.
        _updates->answers["/version.json"] = UpdateHost::ok(manifestJson("1.0.1+22"));
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        QCOMPARE(updates->available()->version(), QStringLiteral("1.0.1+22"));
        QCOMPARE(toasts.shown.size(), 1);
        QCOMPARE(toasts.shown[0].title, QStringLiteral("Lumadrop 1.0.1 is available"));
        QCOMPARE(toasts.shown[0].body, QStringLiteral("Open Lumadrop and click Update."));
        toasts.clicks[0](DesktopNotifications::kBody);
        QCOMPARE(window.raised, 1);
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        QCOMPARE(toasts.shown.size(), 1); // same version: no second toast

        _updates->answers["/version.json"] = UpdateHost::ok(manifestJson("1.0.2"));
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        QCOMPARE(toasts.shown.size(), 2);

        _updates->answers["/version.json"] = UpdateHost::ok(manifestJson(kCurrent));
        // The spy is created after the earlier finds, so it counts only the signal for the update
        // that is now withdrawn.
        QSignalSpy withdrawn(updates.get(), &WinUpdateService::availableChanged);
        QCOMPARE(check(*updates), WinUpdateCheckResult::upToDate);
        QVERIFY(!updates->available());
        QCOMPARE(withdrawn.size(), 1);

        _updates->answers["/version.json"] = UpdateHost::ok(manifestJson("1.0.1"));
        QCOMPARE(check(*updates), WinUpdateCheckResult::upToDate);
        // Five checks make five requests: no check was answered from memory, and nothing besides
        // the manifest was fetched.
        QCOMPARE(_updates->paths.size(), 5);
        QCOMPARE(_updates->paths.count("/version.json"), 5);
    }

    // Everything that is not a small, plain answer from the update host ends the check with error.
    void checkFailures_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        // JSON allows spaces after the object, so the padded texts remain valid manifests of a
        // newer version and only their size decides: 65536 bytes pass, 65537 do not.
        const QByteArray padded = manifestJson("1.0.2");
        QByteArray big = padded;
        big.append(QByteArray(65537 - big.size(), ' '));
        QByteArray limit = padded;
        limit.append(QByteArray(65536 - limit.size(), ' '));
        // With no length declared, the excess shows only while reading; the next row announces it
        // in the header.
        QTest::newRow("65537 bytes without a length") << UpdateHost::head(200, std::nullopt) + big << true;
        QTest::newRow("65537 bytes declared") << UpdateHost::head(200, big.size()) + big << false;
        QTest::newRow("redirect") << UpdateHost::head(302, 0,
                                                      "Location: https://" + kUpdateHost.toLatin1() + "/v2.json\r\n")
                                  << false;
        QTest::newRow("not found") << UpdateHost::head(404, 0) << false;
        QTest::newRow("not an object") << UpdateHost::ok("[1, 2]").bytes << false;
        QTest::newRow("not JSON") << UpdateHost::ok("version 1.0.2").bytes << false;
        QTest::newRow("bad UTF-8") << UpdateHost::ok("{\"version\": \"1.0.2\", \"url\": \"\xff\"}").bytes << false;
        // 2.0 would be newer than the running version, so an error here can only come from its
        // form.
        QTest::newRow("two-part version") << UpdateHost::ok(manifestJson("2.0")).bytes << false;
        // The manifest arrives whole, but the header promises 10 more bytes before the connection
        // closes. Parsing alone would not notice that anything is missing.
        QTest::newRow("cut short") << UpdateHost::head(200, padded.size() + 10) + padded << true;
        QTest::newRow("no answer") << QByteArray() << true;
        // The same text at the limit is fine: the check itself works.
        QTest::newRow("65536 bytes") << UpdateHost::head(200, std::nullopt) + limit << true;
    }
    void checkFailures() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        _updates->answers["/version.json"] = {answer, close};
        // The redirect's target offers a valid newer version, so following it would turn the
        // expected error into updateFound.
        _updates->answers["/v2.json"] = UpdateHost::ok(manifestJson("1.0.2"));
        auto updates = service();
        const bool fine = QByteArray(QTest::currentDataTag()) == "65536 bytes";
        QCOMPARE(check(*updates), fine ? WinUpdateCheckResult::updateFound : WinUpdateCheckResult::error);
        QVERIFY(!_updates->paths.contains("/v2.json")); // the redirect is not followed
    }

    // The product trusts the system's authorities only: the test's own host is refused without its CA.
    void untrustedCertificateFails() {
        _updates->answers["/version.json"] = UpdateHost::ok(manifestJson("1.0.2"));
        auto updates = service(false);
        QCOMPARE(check(*updates), WinUpdateCheckResult::error);
        // The handshake fails before a request is sent, so the host records no path.
        QVERIFY(_updates->paths.isEmpty());
    }

    // An installer on another host is dropped: "Update" opens the release page, and nothing is fetched.
    void installerOnAnotherHostOpensThePage() {
        // The mirror would serve the file with a matching digest, so its host name is the only
        // reason to drop it.
        const QByteArray body = "setup";
        _mirror->answers["/Lumadrop-Setup.deb"] = UpdateHost::ok(body);
        _updates->answers["/version.json"] =
            UpdateHost::ok(manifestJson("1.0.2", "https://" + kMirrorHost + "/Lumadrop-Setup.deb",
                                        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
        auto updates = service();
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        QVERIFY(!updates->available()->installer());
        QList<QUrl> opened;
        // The injected opener records the page instead of starting a browser. The callback has run
        // by the time download returns, so no wait is needed.
        WinUpdateActions actions(*updates, [&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        std::optional<bool> done;
        actions.download(*updates->available(), [&](bool ok) { done = ok; });
        QCOMPARE(done, true);
        QCOMPARE(opened, QList<QUrl>{QUrl("https://" + kUpdateHost + "/releases/1.0.2")});
        QVERIFY(!updates->downloading());
        QVERIFY(_mirror->paths.isEmpty());
    }

    // Download failures: nothing verified is kept, progress ends, and no file is left behind.
    void downloadFailures() {
        auto updates = service();
        const QByteArray body(4096, 'x');
        // 64 hex digits are a well-formed SHA-256, so the manifest is accepted and the mismatch
        // shows only after the download.
        const QByteArray wrong = QByteArray(64, 'a');

        // A wrong digest: the file is deleted.
        offer("1.0.2", "/setup.deb", wrong);
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        _updates->answers["/setup.deb"] = UpdateHost::ok(body);
        QCOMPARE(download(*updates), false);
        QVERIFY(installers().isEmpty());
        QVERIFY(!updates->downloading());
        QVERIFY(!updates->installerReady());

        // 300 MiB + 1 declared: refused before anything is written.
        _updates->answers["/setup.deb"] = {UpdateHost::head(200, WinUpdateService::kMaxInstallerBytes + 1) + body};
        QCOMPARE(download(*updates), false);
        QVERIFY(installers().isEmpty());

        // 300 MiB declared is accepted (the file is opened), then the stream ends early: the partial file goes.
        _updates->answers["/setup.deb"] = {UpdateHost::head(200, WinUpdateService::kMaxInstallerBytes) + body, true};
        QCOMPARE(download(*updates), false);
        QVERIFY(installers().isEmpty());

        // A redirect is not followed.
        _updates->answers["/setup.deb"] = {UpdateHost::head(302, 0, "Location: /other.deb\r\n")};
        _updates->answers["/other.deb"] = UpdateHost::ok(body);
        QCOMPARE(download(*updates), false);
        QVERIFY(!_updates->paths.contains("/other.deb"));

        // A stalled stream ends after 30 s without a chunk.
        _updates->answers["/setup.deb"] = {UpdateHost::head(200, body.size() * 4) + body};
        // The download helper would block until the end, but this test must move the clock while
        // the transfer is still open.
        auto result = std::make_shared<std::optional<bool>>();
        updates->download([result](bool ok) { *result = ok; });
        // The header declares 4 × 4096 = 16384 bytes and 4096 arrive, so progress stops at 4096 /
        // 16384 = 0.25.
        QTRY_VERIFY(updates->progressOrZero() > 0.2);
        QCOMPARE(updates->progressOrZero(), 0.25);
        // At 29 seconds the download must still be open; the events are processed so that an early
        // end would show. One more second reaches the limit, and the callback runs within advance
        // itself.
        _clock.advance(29s);
        QCoreApplication::processEvents();
        QVERIFY(!result->has_value());
        _clock.advance(1s);
        QCOMPARE(*result, std::optional<bool>(false));
        QVERIFY(!updates->downloading());

        // The host never answers: the head time (20 s) ends it.
        _updates->answers["/setup.deb"] = {QByteArray()};
        result->reset();
        // Earlier cases asked for the same path, so the wait is for one request more than before.
        // Moving the clock only then makes sure that the host was reached and just its answer is
        // missing.
        const qsizetype asked = _updates->paths.count("/setup.deb");
        updates->download([result](bool ok) { *result = ok; });
        QTRY_COMPARE(_updates->paths.count("/setup.deb"), asked + 1);
        _clock.advance(20s);
        QCOMPARE(*result, std::optional<bool>(false));
    }

    // The whole way: found, downloaded with progress, verified, handed to the launcher, quit.
    void downloadsVerifiesAndRestarts() {
        QByteArray body(300 * 1024, Qt::Uninitialized);
        for (char& c : body)
            c = char(QRandomGenerator::global()->generate());
        // Upper-case hex, so the digest comparison has to ignore case.
        const QByteArray sha = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper();
        offer("1.0.2+30", "/Lumadrop-Setup-1.0.2+30.deb", sha);
        _updates->answers["/Lumadrop-Setup-1.0.2+30.deb"] = UpdateHost::ok(body);
        auto updates = service();
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);

        // Sampled only while a download runs, so a value reported after its end cannot disturb the
        // order checked below, from 0.0 up to 1.0 without a step back.
        QList<double> progress;
        connect(updates.get(), &WinUpdateService::downloadProgressChanged, this, [&] {
            if (updates->downloading())
                progress.append(updates->progressOrZero());
        });
        QSignalSpy ready(updates.get(), &WinUpdateService::downloadedInstallerChanged);
        auto result = std::make_shared<std::optional<bool>>();
        updates->download([result](bool ok) { *result = ok; });
        // The refusal comes before download returns, and it must leave the first download running.
        std::optional<bool> second;
        updates->download([&](bool ok) { second = ok; });
        QCOMPARE(second, false); // one download at a time
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 30000);
        QCOMPARE(*result, std::optional<bool>(true));
        QCOMPARE(ready.size(), 1);
        QVERIFY(!updates->downloading());
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first(), 0.0);
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        const QString path = *updates->downloadedInstaller();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Lumadrop-Setup-1.0.2+30-")));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(_temp.path()).absoluteFilePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);

        // Asked again: nothing to do.
        QCOMPARE(download(*updates), true);
        // Still one request: the second download succeeded with the file already verified.
        QCOMPARE(_updates->paths.count("/Lumadrop-Setup-1.0.2+30.deb"), 1);

        int quits = 0;
        // The page opener is left empty since an installer is at hand; the second function stands
        // in for quitting the app and must be called once, after a successful start.
        WinUpdateActions actions(*updates, {}, [&] { ++quits; });
        std::optional<WinUpdateService::RestartOutcome> restarted;
        actions.restart([&](WinUpdateService::RestartOutcome outcome) { restarted = outcome; });
        QTRY_VERIFY(restarted.has_value());
        QCOMPARE(*restarted, WinUpdateService::RestartOutcome::Started);
        QCOMPARE(_launcher.launched, QStringList{path});
        QCOMPARE(quits, 1);
        QFile::remove(path);
    }

    // A verified download replaces the installers fetched before it (earlier runs, older versions); a file
    // of another name, and a link of that naming, stay as they are.
    void olderInstallersAreRemoved() {
        QByteArray body(16 * 1024, 'x');
        const QByteArray sha = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        offer("1.0.3", "/setup.deb", sha);
        _updates->answers["/setup.deb"] = UpdateHost::ok(body);
        const QString folder = _temp.filePath("cleanup");
        auto updates = service(true, folder);
        QVERIFY(QDir().mkpath(folder));
        // Rights for the owner only, in keeping with the folder the service makes itself, which
        // changedInstallerIsNeverHandedOver checks.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString extension = InstallerLauncher::fileExtension();
        const auto put = [&](const QString& name) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        };
        put(QStringLiteral("Lumadrop-Setup-1.0.1-00ff") + extension);
        put(QStringLiteral("Lumadrop-Setup-1.0.2-11ee") + extension);
        put(QStringLiteral("notes.txt"));
        // The link's target lies outside the folder, so the test can tell whether the clean-up
        // touched the link, the file behind it, or neither.
        const QString outside = _temp.filePath("outside" + extension);
        QVERIFY(QFile(outside).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(outside, QDir(folder).filePath(QStringLiteral("Lumadrop-Setup-0.9-link") + extension)));

        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        QCOMPARE(download(*updates), true);
        const QString kept = QFileInfo(*updates->downloadedInstaller()).fileName();
        // Hidden and System widen the listing, so a hidden leftover or a broken link would show up
        // too. Sorted, 0.9 comes before the kept 1.0.3, and "notes.txt" last, since capitals sort
        // before small letters.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("Lumadrop-Setup-0.9-link") + extension, kept,
                                    QStringLiteral("notes.txt")}));
        QVERIFY(QFile::exists(outside));
    }

    // The installer runs as administrator, so only the file that was verified may reach the installer:
    // one swapped after the download, a folder swapped for a link, or a link planted where the folder
    // belongs is refused, and nothing is handed over.
    void changedInstallerIsNeverHandedOver() {
        QByteArray body(64 * 1024, Qt::Uninitialized);
        for (char& c : body)
            c = char(QRandomGenerator::global()->generate());
        const QByteArray sha = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        offer("1.0.2", "/setup.deb", sha);
        _updates->answers["/setup.deb"] = UpdateHost::ok(body);
        const QString folder = _temp.filePath("private");
        auto updates = service(true, folder);
        QCOMPARE(check(*updates), WinUpdateCheckResult::updateFound);
        int quits = 0;
        WinUpdateActions actions(*updates, {}, [&] { ++quits; });
        // Falls back to Started on a time-out, an outcome that no comparison here expects.
        const auto restart = [&] {
            std::optional<WinUpdateService::RestartOutcome> outcome;
            actions.restart([&](WinUpdateService::RestartOutcome o) { outcome = o; });
            [&] { QTRY_VERIFY(outcome.has_value()); }();
            return outcome.value_or(WinUpdateService::RestartOutcome::Started);
        };
        // The launcher is shared, and downloadsVerifiesAndRestarts leaves a path in it; the check
        // for an empty list at the end needs a fresh start.
        _launcher.launched.clear();

        // The same size, other bytes, put in place after the check.
        QCOMPARE(download(*updates), true);
        QFileInfo folderInfo(folder);
        QCOMPARE(folderInfo.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const QString path = *updates->downloadedInstaller();
        QByteArray swapped = body;
        // Flipping one bit keeps the size and changes the digest, so a check of the size alone
        // would miss it.
        swapped[0] = char(swapped[0] ^ 1);
        QVERIFY(QFile::remove(path));
        QFile replacement(path);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write(swapped);
        replacement.close();
        QCOMPARE(restart(), WinUpdateService::RestartOutcome::InstallerChanged);
        QVERIFY(!updates->installerReady());
        // The refused file is deleted and no longer counts as ready, so the next download fetches
        // it again.
        QVERIFY(!QFileInfo::exists(path));

        // The folder moved away and a link to it put in its place: the file itself is intact.
        QCOMPARE(download(*updates), true);
        const QString moved = _temp.filePath("moved");
        // Through the link the old path still leads to the intact file, so its digest would match:
        // the refusal has to come from the folder itself.
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(QFile::link(moved, folder));
        QCOMPARE(restart(), WinUpdateService::RestartOutcome::InstallerChanged);
        QVERIFY(!updates->installerReady());

        // A link where the folder belongs before the download: the installer is not even asked for.
        const qsizetype asked = _updates->paths.count("/setup.deb");
        QCOMPARE(download(*updates), false);
        // The count is unchanged, so the folder was refused before any request was made.
        QCOMPARE(_updates->paths.count("/setup.deb"), asked);
        QVERIFY(QDir(moved).entryList(QDir::Files).size() == 1); // only the intact one moved there earlier

        QVERIFY(_launcher.launched.isEmpty());
        QCOMPARE(quits, 0);
        // Removes the link, not the folder it points to.
        QFile::remove(folder);
    }

    // The real launcher asks pkexec to have apt-get install the package file (a recording pkexec here).
    void realLauncherCallsThePackageInstaller() {
        QTemporaryDir bin;
        const QString record = bin.filePath("arguments");
        QFile script(bin.filePath("pkexec"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes one argument per line to a side file and renames it when complete, so the test
        // never reads a half-written record.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + ".part'\nmv '" + record.toUtf8() +
                     ".part' '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The test's folder goes first, so its pkexec is found before an installed one; the rest
        // of PATH stays because the script needs mv.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        LinuxInstallerLauncher launcher;
        // No such file has to exist, as the recording script only notes the path.
        const QString installer = _temp.filePath("Lumadrop-Setup-1.0.2.deb");
        QVERIFY(launcher.launch(installer));
        qputenv("PATH", path);
        // launch returns once the program has started, not when it ends, so the record may appear
        // a little later.
        QTRY_VERIFY(QFile::exists(record));
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"apt-get", "install", "-y", installer}));

        // Without the program the start fails, and the restart reports it.
        LinuxInstallerLauncher missing(bin.filePath("no-such-pkexec"));
        QVERIFY(!missing.launch(installer));
    }
};

QTEST_GUILESS_MAIN(TestUpdateHost)
#include "tst_updatehost.moc"
