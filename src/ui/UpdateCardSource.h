#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumadrop {

// What the about card needs of the update service: its three observable values, whether a transfer is
// busy, a forced check and the two actions that the banner uses as well. The desktop adapts the real
// service to this; tests use their own.
class UpdateCardSource : public QObject {
    Q_OBJECT
public:
    enum class CheckResult { UpToDate, UpdateFound, Error };

    struct Offer {
        QString version;        // as announced, with any "+build"
        QString displayVersion; // up to the "+"
    };

    using QObject::QObject;

    virtual std::optional<Offer> available() const = 0;
    // Present only while a download runs.
    virtual std::optional<double> downloadProgress() const = 0;
    virtual bool installerDownloaded() const = 0;
    virtual bool transferBusy() const = 0;

    virtual void checkForUpdate(std::function<void(CheckResult)> done) = 0;
    // Downloads the offered installer, or opens its release page; false when that failed.
    virtual void download(std::function<void(bool ok)> done) = 0;
    // Starts the downloaded installer and quits; false when it could not start.
    virtual bool restart() = 0;

Q_SIGNALS:
    // Any of the observable values or the transfer's busy state changed.
    void changed();
};

} // namespace lumadrop
