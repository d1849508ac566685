/*
 * Tests the update path from version comparison and manifest checks through throttled requests and
 * download to the start of the installer, plus the rule for when a transfer counts as busy. Time
 * comes from a VirtualClock, connectivity from a fake monitor and installer starts from a
 * recording launcher, so the tests decide when each event happens. Several tests write the
 * service's underscore members directly to put it into a state, such as an update found or an
 * installer downloaded, without a server. Callbacks fill an optional, which tells an answer given
 * during the call from none yet.
 */
#include "core/VirtualClock.h"
#include "platform/InstallerLauncher.h"
#include "receive/WinReceiveState.h"
#include "send/WinSendBatchState.h"
#include "update/WinTransferBusy.h"
#include "update/WinUpdateActions.h"
#include "update/WinUpdateService.h"

#include "FakeConnectivityMonitor.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lumadrop;
using namespace std::chrono_literals;

namespace {

// Nothing listens on loopback's 443 here: a check that goes out fails fast and never leaves the machine.
const QString kHost = QStringLiteral("127.0.0.1");

// Stands in for the real installer start: it notes each path, even when starts is false and the
// launch is reported as failed. A test that launches more than once therefore has to clear the
// list in between.
struct RecordingLauncher : InstallerLauncher {
    bool starts = true;
    QStringList launched;
    bool launch(const QString& path) override {
        launched.append(path);
        return starts;
    }
};

// Builds a manifest from key and value pairs. The values stay QVariants, so a row can hand over a
// wrong type, and a key given twice keeps its last value.
QVariantMap manifest(std::initializer_list<std::pair<const char*, QVariant>> entries) {
    QVariantMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

} // namespace

namespace lumadrop {

class TestUpdate : public QObject {
    Q_OBJECT

    WinUpdateService::Options options(const QString& host = kHost) {
        WinUpdateService::Options o;
        o.host = host;
        // The planted manifests below use 9.0.0, which is newer than this.
        o.currentVersion = QStringLiteral("1.0.1+21");
        o.downloadDir = _temp.path();
        return o;
    }

    // Lives as long as the test object, so all test functions share the folder; those that create
    // something in it need names of their own.
    QTemporaryDir _temp;

private Q_SLOTS:
    void versionOrder_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // The three main pieces are equal, so 22 against 21 settles it.
        QTest::newRow("build number decides") << "1.0.1+22"
                                              << "1.0.1+21" << true;
        // Reads as 1.0.1+0, which is older than 1.0.1+21.
        QTest::newRow("no build number is build 0") << "1.0.1"
                                                    << "1.0.1+21" << false;
        QTest::newRow("patch") << "1.0.2"
                               << "1.0.1+21" << true;
        QTest::newRow("equal") << "1.0.1+21"
                               << "1.0.1+21" << false;
        QTest::newRow("older minor, higher patch") << "1.0.9"
                                                   << "1.1.0" << false;
        // As text "1.10.0" would sort before "1.9.0"; as numbers 10 is greater than 9.
        QTest::newRow("numbers, not text") << "1.10.0"
                                           << "1.9.0" << true;
        // The first differing piece ends the comparison, so the large later pieces and build
        // number have no say.
        QTest::newRow("major first") << "2.0.0"
                                     << "1.99.99+999" << true;
        // Becomes 2.1.0, and 1 against 0 in the second piece decides before the 5 is reached.
        QTest::newRow("short versions padded") << "2.1"
                                               << "2.0.5" << true;
        QTest::newRow("same once padded") << "2"
                                          << "2.0.0" << false;
        // The fourth piece is dropped, which leaves two equal versions, and equal is not newer.
        QTest::newRow("extra pieces cut") << "1.0.1.9"
                                          << "1.0.1" << false;
        // Reads as 1.0.1, so the patch piece still makes it newer than 1.0.0.
        QTest::newRow("non-numbers read as 0") << "1.x.1"
                                               << "1.0.0" << true;
        QTest::newRow("bad build number is 0") << "1.0.1+abc"
                                               << "1.0.1" << false;
    }
    void versionOrder() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(WinUpdateService::isNewer(candidate, current), newer);
    }

    // An address is accepted when it uses https and names exactly the update host, without port,
    // user information or fragment. Path and query are free.
    void trustedAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("path and query") << "https://up.example/r/1.2.0?x=1" << true;
        QTest::newRow("bare host") << "https://up.example" << true;
        QTest::newRow("host is case-blind") << "https://UP.example/x" << true;
        QTest::newRow("http") << "http://up.example/x" << false;
        QTest::newRow("other host") << "https://mirror.example/x" << false;
        // The host must match as a whole: neither a name in front of it nor one behind it, as in
        // the next row, is accepted.
        QTest::newRow("sub-domain") << "https://a.up.example/x" << false;
        QTest::newRow("suffix trick") << "https://up.example.evil/x" << false;
        // Port 443 leads to the same server, yet an address that writes a port is refused,
        // whatever its number.
        QTest::newRow("explicit default port") << "https://up.example:443/x" << false;
        QTest::newRow("other port") << "https://up.example:8443/x" << false;
        QTest::newRow("user information") << "https://me@up.example/x" << false;
        QTest::newRow("empty user information") << "https://@up.example/x" << false;
        // Everything before the @ is user information, so the real host here is evil.example.
        QTest::newRow("user in front of host") << "https://up.example@evil.example/x" << false;
        QTest::newRow("fragment") << "https://up.example/x#top" << false;
        // A bare # counts as a fragment, although nothing follows it.
        QTest::newRow("empty fragment") << "https://up.example/x#" << false;
        QTest::newRow("relative") << "/x" << false;
        QTest::newRow("no scheme") << "up.example/x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void trustedAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, trusted);
        QCOMPARE(WinUpdateInfo::_trusted(address, QStringLiteral("up.example")), trusted);
        // Without an update host nothing is trusted.
        QVERIFY(!WinUpdateInfo::_trusted(address, QString()));
    }

    // A manifest is refused whole, or kept with or without its installer.
    void manifestValidation_data() {
        // A SHA-256 digest is 32 bytes, hence 64 hex digits.
        const QString sha = QString(QLatin1Char('a')).repeated(64);
        const QString url = QStringLiteral("https://up.example/releases/1.2.0");
        const QString installer = QStringLiteral("https://up.example/Lumadrop-Setup-1.2.0.deb");
        QTest::addColumn<QVariantMap>("manifest");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("hasInstaller");
        QTest::newRow("complete") << manifest({{"version", "1.2.0+30"},
                                               {"url", url},
                                               {"installer", installer},
                                               {"sha256", sha},
                                               {"notes", "ignored"}})
                                  << true << true;
        QTest::newRow("without installer") << manifest({{"version", "1.2.0"}, {"url", url}}) << true << false;
        // An installer on another host costs the manifest just its installer: the update is still
        // announced, and its page can be opened.
        QTest::newRow("installer elsewhere")
            << manifest(
                   {{"version", "1.2.0"}, {"url", url}, {"installer", "https://mirror.example/s.deb"}, {"sha256", sha}})
            << true << false;
        // The length must be exact, so this row and the next miss it by one digit on either side.
        QTest::newRow("63-digit digest")
            << manifest({{"version", "1.2.0"}, {"url", url}, {"installer", installer}, {"sha256", sha.left(63)}})
            << true << false;
        QTest::newRow("65-digit digest") << manifest({{"version", "1.2.0"},
                                                      {"url", url},
                                                      {"installer", installer},
                                                      {"sha256", QString(sha + QLatin1Char('a'))}})
                                         << true << false;
        QTest::newRow("digest not hex") << manifest({{"version", "1.2.0"},
                                                     {"url", url},
                                                     {"installer", installer},
                                                     {"sha256", QString(QLatin1Char('g')).repeated(64)}})
                                        << true << false;
        QTest::newRow("digest without installer")
            << manifest({{"version", "1.2.0"}, {"url", url}, {"sha256", sha}}) << true << false;
        // Stricter than isNewer, which pads short versions: a manifest must give all three pieces.
        QTest::newRow("two-part version") << manifest({{"version", "2.0"}, {"url", url}}) << false << false;
        QTest::newRow("five-digit piece") << manifest({{"version", "10000.0.0"}, {"url", url}}) << false << false;
        QTest::newRow("ten-digit build") << manifest({{"version", "1.0.0+1234567890"}, {"url", url}}) << false << false;
        // In a regular expression a plain $ also matches before a final newline, so a pattern
        // ending that way would let this through.
        QTest::newRow("trailing newline") << manifest({{"version", "1.2.0\n"}, {"url", url}}) << false << false;
        // U+0663 is a digit to Unicode and to QChar::isDigit, but a version may use just 0 to 9.
        QTest::newRow("non-ASCII digits") << manifest({{"version", "1.2.\u0663"}, {"url", url}}) << false << false;
        // A double, not a text; even written out it would be "1.2", one piece short.
        QTest::newRow("version a number") << manifest({{"version", 1.2}, {"url", url}}) << false << false;
        QTest::newRow("version missing") << manifest({{"url", url}}) << false << false;
        QTest::newRow("url missing") << manifest({{"version", "1.2.0"}}) << false << false;
        QTest::newRow("url elsewhere") << manifest({{"version", "1.2.0"}, {"url", "https://evil.example/"}}) << false
                                       << false;
        QTest::newRow("url over http") << manifest({{"version", "1.2.0"}, {"url", "http://up.example/"}}) << false
                                       << false;
    }
    void manifestValidation() {
        // This local hides the helper function of the same name for the rest of the method.
        QFETCH(QVariantMap, manifest);
        QFETCH(bool, accepted);
        QFETCH(bool, hasInstaller);
        const std::optional<WinUpdateInfo> info = WinUpdateInfo::fromManifest(manifest, QStringLiteral("up.example"));
        QCOMPARE(info.has_value(), accepted);
        // A refused row ends here, since the optional must not be dereferenced when it is empty.
        if (!info)
            return;
        // The version keeps its build number as sent; displayVersion is what drops it.
        QCOMPARE(info->version(), manifest.value("version").toString());
        QCOMPARE(info->installer().has_value(), hasInstaller);
        // Installer and digest stand or fall together, so code that finds an installer also has
        // the digest to check it with.
        QCOMPARE(info->sha256().has_value(), hasInstaller);
    }

    void manifestNormalisesItsTexts() {
        const auto info = WinUpdateInfo::fromManifest(manifest({{"version", "1.2.0+30"},
                                                                {"url", "https://UP.example/notes/1.2%200"},
                                                                {"installer", "https://up.example/Setup.deb"},
                                                                {"sha256", QString(QLatin1Char('A')).repeated(64)}}),
                                                      QStringLiteral("up.example"));
        QVERIFY(info);
        // The host becomes lower case, while the escaped space stays %20 instead of being decoded.
        QCOMPARE(info->url(), QStringLiteral("https://up.example/notes/1.2%200"));
        // QByteArray::toHex writes lower case, so a digest left in upper case would not equal a
        // computed one as text.
        QCOMPARE(*info->sha256(), QString(QLatin1Char('a')).repeated(64));
        QCOMPARE(info->displayVersion(), QStringLiteral("1.2.0"));
    }

    // Within five minutes an unforced check answers at once, without a request; a forced one always asks.
    void throttlesUnforcedChecks() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        // Answers of checks that went out arrive later, when their head time runs out.
        QList<WinUpdateCheckResult> late;
        // Runs one check and reports whether it was answered during the call. A result means the
        // service replied at once; an empty optional means the reply is still to come and will end
        // up in late.
        auto check = [&](bool force) {
            struct Answer {
                bool returned = false;
                std::optional<WinUpdateCheckResult> result;
            };
            // Shared with the callback, which can run long after this lambda has returned and its
            // locals are gone.
            auto answer = std::make_shared<Answer>();
            service.checkForUpdate(force, [&late, answer](WinUpdateCheckResult r) {
                if (answer->returned)
                    late.append(r);
                else
                    answer->result = r;
            });
            // From here on the callback treats its answer as late; setting this before the call
            // would make the immediate answers look late too.
            answer->returned = true;
            auto result = answer->result;
            return result; // none: a request went out
        };
        // No check has been made yet, so the throttle has nothing to go by and a request goes out.
        QCOMPARE(check(false), std::nullopt);
        // Throttled. The answer is drawn from _available, which is still empty, hence upToDate.
        QCOMPARE(check(false), WinUpdateCheckResult::upToDate);
        // Planted by hand, so that the next throttled answer can differ from the first.
        service._available =
            WinUpdateInfo::fromManifest(manifest({{"version", "9.0.0"}, {"url", "https://127.0.0.1/"}}), kHost);
        // 299 s after the first check is still one second inside the 300 s window.
        clock.advance(299s);
        QCOMPARE(check(false), WinUpdateCheckResult::updateFound);
        QCOMPARE(check(true), std::nullopt);
        // 598 s after the first check but 299 s after the forced one, so the next answer shows
        // which of them the window counts from.
        clock.advance(299s);
        QCOMPARE(check(false), WinUpdateCheckResult::updateFound); // the forced check renewed the time
        // At exactly 300 s the window is over and a request goes out again.
        clock.advance(1s);
        QCOMPARE(check(false), std::nullopt);
        // Long enough for the last request to run out of head time as well. The three are the
        // first check, the forced one and the one just made.
        clock.advance(6s);
        QCOMPARE(late.size(), 3); // every request that went out ended (nothing listens there)
        // A request that fails must not fall back on the planted update and report it as found.
        QVERIFY(!late.contains(WinUpdateCheckResult::updateFound));
    }

    void withoutHostEveryCheckFails() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options(QString()));
        // Two unforced checks in a row show that a failure does not start the throttle: if it did,
        // the second would be answered from stored state instead of with an error.
        for (bool force : {false, false, true}) {
            std::optional<WinUpdateCheckResult> result;
            service.checkForUpdate(force, [&](WinUpdateCheckResult r) { result = r; });
            QCOMPARE(result, WinUpdateCheckResult::error);
        }
        // No time was recorded, so a check is not held back by attempts that had nowhere to go.
        QVERIFY(!service._lastCheckMs);
    }

    // Only offline → online checks; the first event never does.
    void connectivityTransitions_data() {
        QTest::addColumn<QList<QStringList>>("events");
        QTest::addColumn<int>("checks");
        const QStringList none{QStringLiteral("none")};
        const QStringList empty;
        const QStringList wifi{QStringLiteral("wifi")};
        // A "none" next to a real kind does not make the list offline.
        const QStringList both{QStringLiteral("none"), QStringLiteral("ethernet")};
        QTest::newRow("online at start") << QList<QStringList>{wifi} << 0;
        QTest::newRow("offline at start") << QList<QStringList>{none} << 0;
        QTest::newRow("offline then online") << QList<QStringList>{none, wifi} << 1;
        QTest::newRow("empty list is offline") << QList<QStringList>{empty, wifi} << 1;
        QTest::newRow("one real kind is online") << QList<QStringList>{none, both} << 1;
        // Moving from one kind of network to another is not a return to online, so it starts no
        // check.
        QTest::newRow("online to online") << QList<QStringList>{wifi, wifi, both} << 0;
        QTest::newRow("online, offline, online") << QList<QStringList>{wifi, none, wifi} << 1;
        QTest::newRow("flapping") << QList<QStringList>{none, wifi, none, wifi} << 2;
        QTest::newRow("offline twice") << QList<QStringList>{none, none} << 0;
    }
    void connectivityTransitions() {
        QFETCH(QList<QStringList>, events);
        QFETCH(int, checks);
        VirtualClock clock;
        RecordingLauncher launcher;
        FakeConnectivityMonitor monitor;
        WinUpdateService service(clock, &monitor, nullptr, launcher, options());
        service.startConnectivityWatch();
        // The second call must neither start the monitor again nor connect it twice.
        service.startConnectivityWatch();
        QCOMPARE(monitor.starts, 1);
        // Counts checks by watching _lastCheckMs change, which needs no server and no answer.
        int seen = 0;
        std::optional<qint64> last;
        for (const QStringList& kinds : events) {
            // The step also gives each check a time of its own; two checks at the same time would
            // look like one.
            clock.advance(301s); // past the throttle, so that every check the watch makes is counted
            monitor.deliver(kinds);
            // Compares optionals, so the first check shows as a change from empty to a value.
            if (service._lastCheckMs != last)
                ++seen;
            last = service._lastCheckMs;
        }
        QCOMPARE(seen, checks);
    }

    // The throttle applies to the watch's checks too.
    void connectivityCheckIsThrottled() {
        VirtualClock clock;
        RecordingLauncher launcher;
        FakeConnectivityMonitor monitor;
        WinUpdateService service(clock, &monitor, nullptr, launcher, options());
        service.startConnectivityWatch();
        service.checkForUpdate();
        const auto first = service._lastCheckMs;
        // Moves the clock so that a renewed check time would differ from the first, while staying
        // well inside the five minutes.
        clock.advance(10s);
        // Offline and then online is the change that starts a check; here it falls within the
        // throttle and leaves the time as it was.
        monitor.deliver({QStringLiteral("none")});
        monitor.deliver({QStringLiteral("wifi")});
        QCOMPARE(service._lastCheckMs, first);
    }

    void downloadNeedsAVerifiableInstaller() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        std::optional<bool> result;
        service.download([&](bool ok) { result = ok; });
        // Already set when the call returns, as no event loop has run: without an update the
        // refusal is immediate.
        QCOMPARE(result, false);
        // This update has a page but neither installer nor digest, so there is still nothing to
        // download.
        service._available =
            WinUpdateInfo::fromManifest(manifest({{"version", "9.0.0"}, {"url", "https://127.0.0.1/"}}), kHost);
        // Otherwise the false from the first call would satisfy the next comparison even if the
        // callback never ran.
        result.reset();
        service.download([&](bool ok) { result = ok; });
        QCOMPARE(result, false);
        QVERIFY(!service.downloading());
    }

    // The installer runs as administrator: a download folder that another user could reach, or a link
    // planted in its place, is refused before anything is fetched or written.
    void downloadFolderMustBePrivate_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a private folder") << "link";
        QTest::newRow("folder others can enter") << "open";
        QTest::newRow("file") << "file";
    }
    void downloadFolderMustBePrivate() {
        QFETCH(QString, planted);
        // Each row has its own folder name because all rows share _temp and nothing is removed
        // between them.
        const QString folder = _temp.filePath(QStringLiteral("updates-") + planted);
        const QString elsewhere = _temp.filePath(QStringLiteral("elsewhere-") + planted);
        QVERIFY(QDir().mkpath(elsewhere));
        if (planted == "link") {
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (planted == "open") {
            QVERIFY(QDir().mkpath(folder));
            // Mode 755: group and others can read and enter but not write, and that is already
            // enough for a refusal.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
        } else {
            // The block closes the file again at its end; what remains is a plain file where the
            // service expects a folder.
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService::Options o = options();
        o.downloadDir = folder;
        WinUpdateService service(clock, nullptr, nullptr, launcher, o);
        // A complete manifest with installer and digest, so that the folder is the one thing left
        // to refuse.
        service._available = WinUpdateInfo::fromManifest(manifest({{"version", "9.0.0"},
                                                                   {"url", "https://127.0.0.1/"},
                                                                   {"installer", "https://127.0.0.1/setup"},
                                                                   {"sha256", QString(64, QLatin1Char('a'))}}),
                                                         kHost);
        // Guards the test itself: if the manifest lost its installer, the download would fail for
        // that reason and the row would prove nothing.
        QVERIFY(service._available->installer());
        std::optional<bool> result;
        service.download([&](bool ok) { result = ok; });
        QCOMPARE(result, false);
        QVERIFY(!service.downloading());
        // For the link row this shows that nothing was written through the link into its target.
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(launcher.launched.isEmpty());
    }

    // Each download gets a name of its own that nobody can guess, in the private download folder.
    void installerNamesAreFresh() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        // The same version is asked for twice, so the difference has to come from the random part
        // of the name.
        const QString first = service.newInstallerPath(QStringLiteral("1.2.0+30"));
        const QString second = service.newInstallerPath(QStringLiteral("1.2.0+30"));
        QVERIFY(first != second);
        // The version appears unchanged, with its dots and plus escaped for the pattern, followed
        // by 32 hex digits, which is 128 bits. The extension is escaped too, so that it matches
        // literally.
        const QRegularExpression name(QStringLiteral("^Lumadrop-Setup-1\\.2\\.0\\+30-[0-9a-f]{32}") +
                                      QRegularExpression::escape(InstallerLauncher::fileExtension()) + "$");
        QVERIFY2(name.match(QFileInfo(first).fileName()).hasMatch(), qPrintable(first));
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(_temp.path()).absoluteFilePath());
        // Without a folder of its own the service uses the user's cache, never the shared temporary folder.
        WinUpdateService plain(clock, nullptr, nullptr, launcher);
        QVERIFY(!plain.options().downloadDir.startsWith(QDir::tempPath()));
    }

    // The installer is checked again before it starts, then starts before the quit; nothing quits when it
    // is missing, changed, or does not start.
    void restartChecksThenHandsOverThenQuits() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        int quits = 0;
        // Checks the order from inside: when the service calls this, the launch must already be on
        // record. If it is not, QCOMPARE leaves the lambda before the count goes up.
        auto quit = [&] {
            QCOMPARE(launcher.launched.size(), 1);
            ++quits;
        };
        // Asks for a restart and waits for its outcome, which may come after the call because the
        // file is checked first.
        const auto restart = [&service](std::function<void()> quitWith) {
            std::optional<WinUpdateService::RestartOutcome> outcome;
            service.restartToUpdate(std::move(quitWith), [&](WinUpdateService::RestartOutcome o) { outcome = o; });
            // On failure QTRY_VERIFY returns without a value, which a lambda that yields an
            // outcome cannot do, so it sits in an inner one. A timeout then gives Checking, which
            // none of the comparisons below expects.
            [&] { QTRY_VERIFY(outcome.has_value()); }();
            return outcome.value_or(WinUpdateService::RestartOutcome::Checking);
        };
        using Outcome = WinUpdateService::RestartOutcome;
        // Nothing has been downloaded yet, so there is nothing to launch and quit is not called.
        QCOMPARE(restart(quit), Outcome::Failed);
        QVERIFY(launcher.launched.isEmpty());

        const QByteArray content("a verified installer");
        const QString path = service.newInstallerPath(QStringLiteral("9.0.0"));
        // Writes the given bytes to the installer's path; Truncate drops the old content, so a
        // shorter text leaves no tail behind.
        const auto place = [&](const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        // Puts the service into the state after a finished download: the file in place, and its
        // path, size and digest remembered. Size and digest come from content, so the file passes
        // until it is changed.
        const auto verified = [&] {
            place(content);
            service._downloadedInstaller = path;
            service._installerSize = content.size();
            service._installerSha256 =
                QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        };
        verified();
        QCOMPARE(restart({}), Outcome::Failed); // no way to quit: nothing starts
        QVERIFY(launcher.launched.isEmpty());

        launcher.starts = false;
        // The launcher records the attempt but reports failure, and the application has to keep
        // running.
        QCOMPARE(restart(quit), Outcome::Failed);
        QCOMPARE(quits, 0);
        // The quit callback expects exactly one launch, so the failed attempt must be cleared
        // before the next try.
        launcher.launched.clear();
        launcher.starts = true;
        // No new call of verified is needed: a failed start leaves the downloaded installer in
        // place for another attempt.
        QCOMPARE(restart(quit), Outcome::Started);
        QCOMPARE(launcher.launched, QStringList{path});
        QCOMPARE(quits, 1);
        launcher.launched.clear();

        // Changed after its check (same size or not), or gone: refused, and the installer is forgotten.
        for (const QByteArray& changed : {QByteArray("a verified installeR"), QByteArray("other"), QByteArray()}) {
            // Needed in each round, because a refusal makes the service forget the installer. Of
            // the three changes, "installeR" keeps the 20 bytes and differs just in its digest,
            // "other" has 5 bytes, and the empty text stands for a deleted file.
            verified();
            if (changed.isEmpty())
                QFile::remove(path);
            else
                place(changed);
            // A new spy for each round, so its count starts at zero and must reach exactly one.
            QSignalSpy forgotten(&service, &WinUpdateService::downloadedInstallerChanged);
            QCOMPARE(restart(quit), Outcome::InstallerChanged);
            QVERIFY(launcher.launched.isEmpty());
            // Still the one quit from the successful start above.
            QCOMPARE(quits, 1);
            QVERIFY(!service.installerReady());
            QCOMPARE(forgotten.size(), 1);
            // The refused file is removed as well, so it cannot be picked up later.
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    // Without a verified installer "Update" opens the release page and counts as done.
    void actionsOpenTheReleasePageWithoutInstaller() {
        VirtualClock clock;
        RecordingLauncher launcher;
        WinUpdateService service(clock, nullptr, nullptr, launcher, options());
        QList<QUrl> opened;
        // The function that opens pages is handed in, so the test sees the address without a
        // browser starting; true reports that the page was opened.
        WinUpdateActions actions(service, [&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // Valid but without an installer, which leaves the page as the way to update.
        const auto info =
            WinUpdateInfo::fromManifest(manifest({{"version", "9.0.0"}, {"url", "https://127.0.0.1/notes"}}), kHost);
        std::optional<bool> result;
        actions.download(*info, [&](bool ok) { result = ok; });
        QCOMPARE(result, true);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/notes"))});
        std::optional<WinUpdateService::RestartOutcome> restarted;
        actions.restart([&](WinUpdateService::RestartOutcome outcome) { restarted = outcome; });
        QCOMPARE(restarted, WinUpdateService::RestartOutcome::Failed); // nothing downloaded, and no quit handed in
    }

    void transferBusy_data() {
        QTest::addColumn<WinReceivePhase>("receive");
        // An int instead of the enum, because the enum has no value here for a missing batch.
        QTest::addColumn<int>("send"); // a WinDeviceSendPhase, -1: no batch
        QTest::addColumn<bool>("busy");
        using R = WinReceivePhase;
        using S = WinDeviceSendPhase;
        QTest::newRow("idle") << R::Idle << -1 << false;
        QTest::newRow("request waits") << R::PendingRequest << -1 << true;
        QTest::newRow("receiving") << R::Receiving << -1 << true;
        // A finished receive stays in its phase but no longer counts as busy.
        QTest::newRow("received") << R::Done << -1 << false;
        QTest::newRow("sending") << R::Idle << int(S::Sending) << true;
        // One active side is enough: the receive is done, yet the send still waits for an answer.
        QTest::newRow("waiting for the receiver") << R::Done << int(S::Waiting) << true;
        QTest::newRow("batch finished") << R::Idle << int(S::Sent) << false;
        QTest::newRow("batch failed") << R::Done << int(S::Failed) << false;
    }
    void transferBusy() {
        QFETCH(WinReceivePhase, receive);
        QFETCH(int, send);
        QFETCH(bool, busy);
        WinReceiveState::Fields fields;
        fields.phase = receive;
        WinSendBatchState batch;
        // For -1 the batch stays without entries, the state before anything is sent.
        if (send >= 0) {
            WinDeviceSend entry;
            entry.phase = WinDeviceSendPhase(send);
            batch.sends.append(entry);
        }
        QCOMPARE(winTransferBusy(batch, WinReceiveState(fields)), busy);
    }
};

} // namespace lumadrop

// Runs with a QCoreApplication, so no display is needed, while the event loop is there for the
// waiting in the restart test.
QTEST_GUILESS_MAIN(lumadrop::TestUpdate)
#include "tst_update.moc"
