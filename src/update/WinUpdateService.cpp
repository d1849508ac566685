/*
 * Finds a newer version on the update host, fetches its installer and starts it. A check stores
 * its offer in _available; download streams that installer into a new file, and _verify hashes it
 * and records path, size and digest; restartToUpdate hashes the file again, launches it and quits.
 * State changes on the service's own thread; just the hashing runs on a worker, its result coming
 * back through a watcher. _downloadProgress also marks a running download, and _restartChecking a
 * running restart check.
 */
#include "update/WinUpdateService.h"

#include "core/Clock.h"
#include "l10n/AppLocalizations.h"
#include "platform/AlertWindow.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DesktopNotifications.h"
#include "platform/FileSystemOps.h"
#include "platform/InstallerLauncher.h"
#include "settings/LanguageNotifier.h"
#include "update/UpdateHttpGet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace lumadrop {

namespace {

// Parts that a version lacks stay 0, so "1.2.3" and "1.2.3+0" give the same key.
struct VersionKey {
    std::array<qint64, 4> parts{}; // major, minor, patch, build
};

// Text that is no number, or too large for one, counts as 0, so a comparison always has an answer.
qint64 number(QStringView text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

VersionKey versionKey(const QString& text) {
    VersionKey key;
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QStringView core = plus < 0 ? QStringView(text) : QStringView(text).left(plus);
    const QList<QStringView> pieces = core.split(QLatin1Char('.'));
    // "2.5.1+12" becomes 2, 5, 1, 12 and "2.5" becomes 2, 5, 0, 0; pieces past the third are
    // ignored.
    for (qsizetype i = 0; i < 3 && i < pieces.size(); ++i)
        key.parts[size_t(i)] = number(pieces[i]);
    if (plus >= 0)
        key.parts[3] = number(QStringView(text).mid(plus + 1));
    return key;
}

// Bytes of the random part of an installer's file name.
constexpr int kInstallerNameRandomBytes = 16;

// The default size of -1 matches no real file, so a failed read cannot pass for an empty one.
struct FileDigest {
    qint64 size = -1;
    QString sha256; // lower-case hex; empty when the file could not be read
};

// A regular file only: a link put in the installer's place is not followed.
FileDigest digestOf(const QString& path) {
    // Asked before opening, because open would follow the link.
    if (QFileInfo(path).isSymLink())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !QFileInfo(path).isFile())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    // Hashing read to the end, so the position is the count of bytes hashed: size and digest
    // describe the same read.
    return {file.pos(), QString::fromLatin1(hash.result().toHex())};
}

} // namespace

WinUpdateService::WinUpdateService(Clock& clock, ConnectivityMonitor* connectivity, const LanguageNotifier* language,
                                   InstallerLauncher& launcher, Options options, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _connectivity(connectivity)
    , _language(language)
    , _launcher(launcher)
    , _options(std::move(options)) {
    if (_options.downloadDir.isEmpty())
        _options.downloadDir = defaultDownloadDir();
}

WinUpdateService::WinUpdateService(Clock& clock, ConnectivityMonitor* connectivity, const LanguageNotifier* language,
                                   InstallerLauncher& launcher, QObject* parent)
    : WinUpdateService(clock, connectivity, language, launcher, Options{}, parent) {}

// Cut while the members still exist; QObject's own cleanup comes after they are destroyed.
WinUpdateService::~WinUpdateService() { QObject::disconnect(_connectivitySubscription); }

// Both are optional: without toasts an update is not announced, and without a window a click on
// the toast does nothing.
void WinUpdateService::setDesktop(DesktopNotifications* toasts, AlertWindow* window) {
    _toasts = toasts;
    _window = window;
}

QString WinUpdateService::configuredHost() { return QStringLiteral(LUMADROP_UPDATE_HOST); }

QString WinUpdateService::defaultDownloadDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("lumadrop/updates"));
}

// Joins the parts in the form versionKey reads: version 1.4.0 with build 52 gives "1.4.0+52".
QString WinUpdateService::runningVersion() {
    const QString build = QStringLiteral(LUMADROP_BUILD_NUMBER);
    const QString version = QStringLiteral(LUMADROP_VERSION);
    return build.isEmpty() ? version : version + QLatin1Char('+') + build;
}

// Compares as numbers, the first differing part deciding: "1.10.0" is newer than "1.9.9", which a
// text comparison would get wrong, and "1.2.0+8" is newer than "1.2.0+7". Equal versions are not
// newer, so the running version is never offered again.
bool WinUpdateService::isNewer(const QString& candidate, const QString& current) {
    const VersionKey a = versionKey(candidate);
    const VersionKey b = versionKey(current);
    for (size_t i = 0; i < a.parts.size(); ++i) {
        if (a.parts[i] != b.parts[i])
            return a.parts[i] > b.parts[i];
    }
    return false;
}

// Also the base of the installer's request, through _request, so both follow no redirect and
// bypass the cache in both directions.
QNetworkRequest WinUpdateService::createManifestRequest(const QUrl& address) {
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Bytes as sent: the size limits and the digest apply to what the host serves, not to an inflated copy.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QNetworkRequest WinUpdateService::_request(const QUrl& address) const {
    QNetworkRequest request = createManifestRequest(address);
    // The extra certificates join the default ones rather than replace them; with none given, the
    // request keeps Qt's own configuration.
    if (!_options.extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(_options.extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

// The 16 random bytes are filled as four 32-bit words, so their count must stay a multiple of 4;
// they give 32 hex digits. Each attempt thus gets a name that cannot be foreseen and does not meet
// an earlier file.
QString WinUpdateService::newInstallerPath(const QString& version) const {
    QByteArray random(kInstallerNameRandomBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    return QDir(_options.downloadDir)
        .filePath(QLatin1String(kInstallerPrefix) + version + QLatin1Char('-') + QString::fromLatin1(random.toHex()) +
                  InstallerLauncher::fileExtension());
}

void WinUpdateService::checkForUpdate(bool force, CheckDone done) {
    auto finish = [done](WinUpdateCheckResult result) {
        if (done)
            done(result);
    };
    if (_options.host.isEmpty()) {
        finish(WinUpdateCheckResult::error);
        return;
    }
    // Monotonic time, so that a change to the system clock neither blocks nor triggers a check.
    const qint64 now = _clock.monotonicNowMs();
    // The first check always goes out, as no time is stored yet. A throttled one answers from
    // _available without touching the network.
    if (!force && _lastCheckMs && now - *_lastCheckMs < std::chrono::milliseconds(kCheckThrottle).count()) {
        finish(_available ? WinUpdateCheckResult::updateFound : WinUpdateCheckResult::upToDate);
        return;
    }
    // Taken before the request, so that unforced checks during this one answer from the cache.
    _lastCheckMs = now;

    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(_options.host);
    address.setPath(QLatin1String(kManifestPath));
    auto body = std::make_shared<QByteArray>();
    // The ended handler needs the transfer's address, which exists only after the handlers are
    // passed in: this shared slot is filled between construction and start.
    auto get = std::make_shared<UpdateHttpGet*>(nullptr);
    UpdateHttpGet::Handlers handlers;
    // Refuses a declared oversize before any body is read. A missing length counts as 0 here and
    // is left to the running total below.
    handlers.head = [](const UpdateHttpGet::Head& head) {
        return head.status == 200 && head.contentLength.value_or(0) <= WinUpdateInfo::kMaxManifestBytes;
    };
    handlers.chunk = [body](const QByteArray& chunk) {
        // Tested before appending, so the buffer never passes the limit: with 65,000 bytes held, a
        // chunk of 600 would make 65,600, over 65,536, and ends the transfer.
        if (body->size() + chunk.size() > WinUpdateInfo::kMaxManifestBytes)
            return false;
        body->append(chunk);
        return true;
    };
    handlers.ended = [this, body, get, finish](bool complete) { _finishCheck(*get, *body, complete, finish); };
    *get = new UpdateHttpGet(_clock, _request(address), kManifestHeadTimeout, std::chrono::milliseconds(0),
                             std::move(handlers), this);
    (*get)->start();
}

// Called from inside the transfer's own _end, hence deleteLater instead of delete. The offer is
// updated before done runs, so the callback already sees it.
void WinUpdateService::_finishCheck(UpdateHttpGet* get, const QByteArray& body, bool complete, const CheckDone& done) {
    get->deleteLater();
    const auto result = [&]() {
        // A failed check returns without touching _available: an offer found earlier stays.
        if (!complete)
            return WinUpdateCheckResult::error;
        const std::optional<WinUpdateInfo> info = WinUpdateInfo::fromManifestBody(body, _options.host);
        if (!info)
            return WinUpdateCheckResult::error;
        if (!isNewer(info->version(), _options.currentVersion)) {
            // An offer also goes away when the host returns to a version that is not newer.
            _setAvailable(std::nullopt);
            return WinUpdateCheckResult::upToDate;
        }
        // Worked out before _setAvailable overwrites the old offer. The full version counts, so a
        // new build is announced again, while a changed address under the same version updates the
        // offer without a second toast.
        const bool announced = _available && _available->version() == info->version();
        _setAvailable(info);
        if (!announced)
            _notify(info->displayVersion());
        return WinUpdateCheckResult::updateFound;
    }();
    done(result);
}

void WinUpdateService::_notify(const QString& version) {
    if (!_toasts)
        return;
    const AppLocalizations& texts =
        _language ? AppLocalizations::catalogueFor(_language->state().code()) : AppLocalizations::english();
    DesktopToast toast;
    toast.title = texts.wuAvailable(version);
    toast.body = texts.wuToastBody();
    // A toast can outlive the service: the click handler holds a weak pointer and checks it.
    QPointer<WinUpdateService> self(this);
    _toasts->show(toast, [self](int) {
        if (self && self->_window)
            self->_window->bringToFront();
    });
}

// Compares by value, so repeated checks that find the same manifest send no signal.
void WinUpdateService::_setAvailable(std::optional<WinUpdateInfo> info) {
    if (_available == info)
        return;
    _available = std::move(info);
    Q_EMIT availableChanged();
}

// Empty means that no download runs, which differs from 0.0, a download that has just begun.
void WinUpdateService::_setProgress(std::optional<double> progress) {
    if (_downloadProgress == progress)
        return;
    _downloadProgress = progress;
    Q_EMIT downloadProgressChanged();
}

// Further calls do nothing. The connection is made before the monitor starts, so a report sent
// during its start is not missed.
void WinUpdateService::startConnectivityWatch() {
    if (_connectivitySubscription || !_connectivity)
        return;
    _connectivitySubscription = connect(_connectivity, &ConnectivityMonitor::changed, this,
                                        [this](const QStringList& kinds) { _onConnectivity(kinds); });
    _connectivity->start();
}

void WinUpdateService::_onConnectivity(const QStringList& kinds) {
    // A list that holds "none" beside another kind counts as online.
    const bool offline = std::all_of(kinds.begin(), kinds.end(), [](const QString& kind) {
        return kind == QLatin1String("none");
    }); // also true for an empty list
    // Only the step from offline to online asks for a check, not a switch between two networks.
    // The check is unforced, so a flapping connection stays within the throttle.
    if (_wasOffline && !offline)
        checkForUpdate();
    _wasOffline = offline;
}

void WinUpdateService::download(DownloadDone done) {
    auto fail = [done] {
        if (done)
            done(false);
    };
    if (!_available || !_available->installer() || !_available->sha256()) {
        fail();
        return;
    }
    // One download at a time: a second caller is told of failure at once and does not join the
    // running one.
    if (_downloadProgress) {
        fail();
        return;
    }
    // A verified installer is already here, so success is reported without a new transfer.
    if (_downloadedInstaller) {
        if (done)
            done(true);
        return;
    }
    // The installer later runs with the administrator's rights: no other user may reach its folder.
    if (!FileSystemOps::ensurePrivateFolder(_options.downloadDir)) {
        fail();
        return;
    }
    // A check may replace _available while the download runs; the copy keeps name, address and
    // digest from one manifest.
    const WinUpdateInfo info = *_available;
    // Marks the download as running from here on; every later outcome must reach _endDownload, or
    // no further download could start.
    _setProgress(0.0);

    // Shared by the three handlers and freed with the last of them. An expected size of 0 means
    // that the length is unknown, and progress then stays at 0.
    struct Transfer {
        QFile file;
        qint64 received = 0;
        qint64 expected = 0;
    };
    auto transfer = std::make_shared<Transfer>();
    transfer->file.setFileName(newInstallerPath(info.version()));
    auto get = std::make_shared<UpdateHttpGet*>(nullptr);
    UpdateHttpGet::Handlers handlers;
    handlers.head = [transfer](const UpdateHttpGet::Head& head) {
        transfer->expected = head.contentLength.value_or(0);
        // Checked before the file is opened, so a refused answer leaves nothing on disk.
        if (head.status != 200 || transfer->expected > kMaxInstallerBytes)
            return false;
        // Never an existing file or a link planted under that name.
        return transfer->file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    };
    handlers.chunk = [this, transfer](const QByteArray& chunk) {
        // Counting what really arrives keeps the limit even when the host declared no length or a
        // smaller one.
        transfer->received += chunk.size();
        if (transfer->received > kMaxInstallerBytes)
            return false;
        if (transfer->file.write(chunk) != chunk.size())
            return false;
        // 3 MiB received of 12 MiB expected gives 0.25.
        if (transfer->expected >= 1)
            _setProgress(double(transfer->received) / double(transfer->expected));
        return true;
    };
    handlers.ended = [this, transfer, get, info, done](bool complete) {
        (*get)->deleteLater();
        // If the file was not opened, whatever lies at that path is not this transfer's, so the
        // cleanup below must leave it alone.
        const bool opened = transfer->file.isOpen();
        // Buffered bytes may fail to reach the disk only now, for instance when it is full; that
        // counts as a failed download.
        const bool flushed = opened && transfer->file.flush();
        transfer->file.close();
        if (!complete || !flushed) {
            // Each attempt writes a new file: a partial one is of no further use.
            if (opened)
                QFile::remove(transfer->file.fileName());
            _endDownload(false, done);
            return;
        }
        // The file is closed by now, so the hash covers all of it. Progress stays set during
        // verification, which keeps a second download out.
        _verify(transfer->file.fileName(), *info.sha256(), done);
    };
    *get = new UpdateHttpGet(_clock, _request(QUrl(*info.installer())), kInstallerHeadTimeout, kStallTimeout,
                             std::move(handlers), this);
    (*get)->start();
}

void WinUpdateService::_verify(const QString& path, const QString& expected, const DownloadDone& done) {
    // Hashing 300 MiB takes long enough to freeze the window: it runs on a worker, and its answer is
    // dropped if this service is gone by then.
    auto* watcher = new QFutureWatcher<FileDigest>(this);
    connect(watcher, &QFutureWatcher<FileDigest>::finished, this, [this, watcher, path, expected, done] {
        watcher->deleteLater();
        const FileDigest actual = watcher->result();
        // An empty digest means that the file could not be read. The plain text comparison works
        // because both sides are lower-case hex.
        if (actual.sha256.isEmpty() || actual.sha256 != expected) {
            QFile::remove(path);
            _endDownload(false, done);
            return;
        }
        // Older installers go only after the new one has passed its check.
        _removeOtherInstallers(path);
        _downloadedInstaller = path;
        // Size and digest are kept as the reference for the second check in restartToUpdate, and
        // are set before the signal so listeners find a complete record.
        _installerSize = actual.size;
        _installerSha256 = actual.sha256;
        Q_EMIT downloadedInstallerChanged();
        _endDownload(true, done);
    });
    // Set after the connection is made, so that a hash that finishes quickly is still reported.
    watcher->setFuture(QtConcurrent::run(digestOf, path));
}

void WinUpdateService::_removeOtherInstallers(const QString& keep) const {
    // Each download gets a fresh name: without this, every update ever fetched would stay in the folder.
    // Only plain files of our own naming go; anything else a user put there stays.
    const QFileInfo kept(keep);
    const QFileInfoList entries =
        QDir(_options.downloadDir).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // Prefix and extension must both match, which also clears partial files left by an
        // interrupted run. A file that cannot be removed is passed over.
        if (entry.fileName().startsWith(QLatin1String(kInstallerPrefix)) &&
            entry.fileName().endsWith(InstallerLauncher::fileExtension()) && entry != kept)
            QFile::remove(entry.absoluteFilePath());
    }
}

void WinUpdateService::_endDownload(bool ok, const DownloadDone& done) {
    // Cleared before done runs, so the callback may call download again without being turned away
    // as a duplicate.
    _setProgress(std::nullopt);
    if (done)
        done(ok);
}

// Checks the stored installer once more, then launches it and quits. Early refusals answer within
// the call; the other outcomes come later, from the event loop.
void WinUpdateService::restartToUpdate(std::function<void()> quit, RestartDone done) {
    auto finish = [done](RestartOutcome outcome) {
        if (done)
            done(outcome);
    };
    // Without a way to quit, the installer would replace a running app: start nothing.
    if (!quit || !_downloadedInstaller) {
        finish(RestartOutcome::Failed);
        return;
    }
    // A second request during the hash is answered at once and its quit callback is dropped; the
    // first request carries on.
    if (_restartChecking) {
        finish(RestartOutcome::Checking);
        return;
    }
    // The file waited on disk since it was verified: whatever is there now is what the installer would run.
    const QString path = *_downloadedInstaller;
    if (!FileSystemOps::ensurePrivateFolder(QFileInfo(path).absolutePath())) {
        // Nothing is removed through a folder that is no longer ours.
        _dropInstaller(false);
        finish(RestartOutcome::InstallerChanged);
        return;
    }
    // Cleared first in the result handler, so a new attempt is possible after any outcome.
    _restartChecking = true;
    auto* watcher = new QFutureWatcher<FileDigest>(this);
    connect(watcher, &QFutureWatcher<FileDigest>::finished, this, [this, watcher, path, quit, finish] {
        watcher->deleteLater();
        _restartChecking = false;
        const FileDigest actual = watcher->result();
        // The record was dropped or replaced during the hash, so this digest says nothing about
        // the current installer.
        if (_downloadedInstaller != path) {
            finish(RestartOutcome::Failed);
            return;
        }
        if (actual.size != _installerSize || actual.sha256.isEmpty() || actual.sha256 != _installerSha256) {
            _dropInstaller(true);
            finish(RestartOutcome::InstallerChanged);
            return;
        }
        // A failed launch keeps the verified file and its record, so the user can try again
        // without a new download.
        if (!_launcher.launch(path)) {
            finish(RestartOutcome::Failed);
            return;
        }
        // Reached only once the installer has started; quit has to return for done to be called.
        quit();
        finish(RestartOutcome::Started);
    });
    watcher->setFuture(QtConcurrent::run(digestOf, path));
}

void WinUpdateService::_dropInstaller(bool removeFile) {
    // Only the entry goes: a link in the installer's place is removed, never what it points at.
    if (removeFile && _downloadedInstaller)
        FileSystemOps::removeEntry(*_downloadedInstaller);
    // Path, size and digest are cleared together, and the signal follows, so listeners never see
    // half a record. The next download then fetches a new file.
    _downloadedInstaller.reset();
    _installerSize = 0;
    _installerSha256.clear();
    Q_EMIT downloadedInstallerChanged();
}

} // namespace lumadrop
