#pragma once

#include "update/WinUpdateCheckResult.h"
#include "update/WinUpdateInfo.h"

#include <QList>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumadrop {

class AlertWindow;
class Clock;
class ConnectivityMonitor;
class DesktopNotifications;
class InstallerLauncher;
class LanguageNotifier;
class UpdateHttpGet;

// Keeps the app up to date from the update host: a small manifest says which version is out, the
// installer it names is downloaded into a folder only this user can reach, under a fresh name nobody can
// guess, and checked against its digest; on the user's word it is checked again and only then handed to
// the system's installer, which runs it with the administrator's rights, before the app quits. Nothing is
// fetched when no update host is configured. Failures are results, never exceptions.
class WinUpdateService : public QObject {
    Q_OBJECT
    // The three observable values, for QML: available (hasUpdate, update), download progress
    // (downloading, progress) and the verified installer (installerReady).
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY availableChanged)
    Q_PROPERTY(lumadrop::WinUpdateInfo update READ availableOrEmpty NOTIFY availableChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadProgressChanged)
    Q_PROPERTY(double progress READ progressOrZero NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool installerReady READ installerReady NOTIFY downloadedInstallerChanged)

public:
    using CheckDone = std::function<void(WinUpdateCheckResult)>;
    using DownloadDone = std::function<void(bool ok)>;
    // InstallerChanged: the file no longer had the size and digest it was verified with (it is removed and
    // nothing is installed); Checking: a restart's check already runs.
    enum class RestartOutcome { Started, Failed, InstallerChanged, Checking };
    using RestartDone = std::function<void(RestartOutcome)>;

    static constexpr std::chrono::seconds kCheckThrottle{300};
    static constexpr std::chrono::seconds kManifestHeadTimeout{6};
    static constexpr std::chrono::seconds kInstallerHeadTimeout{20};
    static constexpr std::chrono::seconds kStallTimeout{30};
    static constexpr qint64 kMaxInstallerBytes = 314572800; // 300 MiB
    static constexpr const char* kManifestPath = "/version.json";
    static constexpr const char* kInstallerPrefix = "Lumadrop-Setup-";

    struct Options {
        // Host name only; empty: every check reports error and nothing is fetched.
        QString host = configuredHost();
        QString currentVersion = runningVersion();
        // Where installers are downloaded, made private to the user; empty: defaultDownloadDir().
        QString downloadDir;
        // Trusted on top of the system's certificate authorities (tests bring their own).
        QList<QSslCertificate> extraCaCertificates;
    };

    // connectivity and language may be null (no watch; English toasts). launcher must outlive this.
    WinUpdateService(Clock& clock, ConnectivityMonitor* connectivity, const LanguageNotifier* language,
                     InstallerLauncher& launcher, Options options, QObject* parent = nullptr);
    WinUpdateService(Clock& clock, ConnectivityMonitor* connectivity, const LanguageNotifier* language,
                     InstallerLauncher& launcher, QObject* parent = nullptr);
    ~WinUpdateService() override;

    // Where the "is available" toast goes and what a click on it raises; until set, no toast is shown.
    void setDesktop(DesktopNotifications* toasts, AlertWindow* window);

    // The update host of this build and the running version ("0.1.0", or "0.1.0+21" with a build number).
    static QString configuredHost();
    static QString runningVersion();
    // The user's own cache folder for installers (never the shared temporary folder).
    static QString defaultDownloadDir();

    const std::optional<WinUpdateInfo>& available() const { return _available; }
    const std::optional<double>& downloadProgress() const { return _downloadProgress; }
    const std::optional<QString>& downloadedInstaller() const { return _downloadedInstaller; }
    const Options& options() const { return _options; }

    bool hasUpdate() const { return _available.has_value(); }
    WinUpdateInfo availableOrEmpty() const { return _available.value_or(WinUpdateInfo()); }
    bool downloading() const { return _downloadProgress.has_value(); }
    double progressOrZero() const { return _downloadProgress.value_or(0.0); }
    bool installerReady() const { return _downloadedInstaller.has_value(); }

    // Within five minutes of the last check an unforced check answers from what it found then.
    void checkForUpdate(bool force = false, CheckDone done = {});
    // Only a change from offline to online checks again; a second call does nothing.
    void startConnectivityWatch();
    // Downloads and verifies the installer of the available update; true at once when it is already here.
    void download(DownloadDone done = {});
    // Checks the downloaded installer's size and digest again off the event loop, then starts it and calls
    // quit; no quit when there is no installer, it changed, or it could not be started.
    void restartToUpdate(std::function<void()> quit, RestartDone done = {});

    // Whether candidate is a later version than current (major.minor.patch, then the build number).
    static bool isNewer(const QString& candidate, const QString& current);
    // A GET without body that does not follow redirects.
    static QNetworkRequest createManifestRequest(const QUrl& address);
    // A fresh, unpredictable file name in the download folder for the installer of a version.
    QString newInstallerPath(const QString& version) const;

Q_SIGNALS:
    void availableChanged();
    void downloadProgressChanged();
    void downloadedInstallerChanged();

private:
    friend class TestUpdate;

    QNetworkRequest _request(const QUrl& address) const;
    void _onConnectivity(const QStringList& kinds);
    void _finishCheck(UpdateHttpGet* get, const QByteArray& body, bool complete, const CheckDone& done);
    void _notify(const QString& version);
    void _setAvailable(std::optional<WinUpdateInfo> info);
    void _setProgress(std::optional<double> progress);
    void _verify(const QString& path, const QString& expected, const DownloadDone& done);
    void _removeOtherInstallers(const QString& keep) const;
    void _endDownload(bool ok, const DownloadDone& done);
    void _dropInstaller(bool removeFile);

    Clock& _clock;
    ConnectivityMonitor* _connectivity;
    const LanguageNotifier* _language;
    InstallerLauncher& _launcher;
    Options _options;
    DesktopNotifications* _toasts = nullptr;
    AlertWindow* _window = nullptr;
    std::optional<WinUpdateInfo> _available;
    std::optional<double> _downloadProgress;
    std::optional<QString> _downloadedInstaller;
    // What the installer was verified as: checked again before it is handed over.
    qint64 _installerSize = 0;
    QString _installerSha256;
    bool _restartChecking = false;
    std::optional<qint64> _lastCheckMs;
    bool _wasOffline = false;
    QMetaObject::Connection _connectivitySubscription;
};

} // namespace lumadrop
