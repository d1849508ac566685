#include "platform/linux/LinuxInstallerLauncher.h"

#include <QFileInfo>
#include <QProcess>

namespace lumadrop {

LinuxInstallerLauncher::LinuxInstallerLauncher(QString program) : _program(std::move(program)) {}

QStringList LinuxInstallerLauncher::arguments(const QString& installerPath) {
    // apt-get takes a local package only by a path (it reads a bare name as a package to download).
    return {QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
            QFileInfo(installerPath).absoluteFilePath()};
}

bool LinuxInstallerLauncher::launch(const QString& installerPath) {
    return QProcess::startDetached(_program, arguments(installerPath));
}

QString InstallerLauncher::fileExtension() { return QStringLiteral(".deb"); }

std::unique_ptr<InstallerLauncher> InstallerLauncher::createDefault() {
    return std::make_unique<LinuxInstallerLauncher>();
}

} // namespace lumadrop
