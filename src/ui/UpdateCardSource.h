#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumadrop {

// What the about card needs of the update service: the update host, its three observable values, whether a
// transfer is busy, a forced check and the two actions that the banner uses as well. The desktop adapts the
// real service to this; tests use their own.
class UpdateCardSource : public QObject {
    Q_OBJECT
public:
    enum class CheckResult { UpToDate, UpdateFound, Error };
    // InstallerChanged: the downloaded file no longer matched its digest and nothing was installed;
    // Checking: a restart's check of that file is already running.
    enum class RestartResult { Started, Failed, InstallerChanged, Checking };

    struct Offer {
        QString version;        // as announced, with any "+build"
        QString displayVersion; // up to the "+"
    };

    using QObject::QObject;

    // The host updates and the help pages come from; empty in builds whose updates come from the system's
    // package manager.
    virtual QString updateHost() const = 0;
    virtual std::optional<Offer> available() const = 0;
    // Present only while a download runs.
    virtual std::optional<double> downloadProgress() const = 0;
    virtual bool installerDownloaded() const = 0;
    virtual bool transferBusy() const = 0;

    virtual void checkForUpdate(std::function<void(CheckResult)> done) = 0;
    // Downloads the offered installer, or opens its release page; false when that failed.
    virtual void download(std::function<void(bool ok)> done) = 0;
    // Checks the downloaded installer again, starts it and quits; done says why not when it did not start.
    virtual void restart(std::function<void(RestartResult)> done) = 0;

Q_SIGNALS:
    // Any of the observable values or the transfer's busy state changed.
    void changed();
};

} // namespace lumadrop
