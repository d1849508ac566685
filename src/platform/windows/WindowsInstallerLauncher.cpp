/*
 * Starts the setup program as a detached process, so that it outlives the app it closes. A true
 * result means only that the process started, not that the installation succeeded.
 */
#include "platform/windows/WindowsInstallerLauncher.h"

#include <QProcess>

namespace lumadrop {

QStringList WindowsInstallerLauncher::arguments() {
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
            QStringLiteral("/CLOSEAPPLICATIONS")};
}

bool WindowsInstallerLauncher::launch(const QString& installerPath) {
    return QProcess::startDetached(installerPath, arguments());
}

QString InstallerLauncher::fileExtension() { return QStringLiteral(".exe"); }

std::unique_ptr<InstallerLauncher> InstallerLauncher::createDefault() {
    return std::make_unique<WindowsInstallerLauncher>();
}

} // namespace lumadrop
