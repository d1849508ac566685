#pragma once

#include "platform/InstallerLauncher.h"

#include <QStringList>

namespace lumadrop {

// Installs the app's own package through the system's privileged package installer:
// "pkexec apt-get install -y <file>", started detached so that it outlives the app it replaces.
class LinuxInstallerLauncher : public InstallerLauncher {
public:
    static constexpr const char* kProgram = "pkexec";

    // program is looked up on PATH when it is not a path.
    explicit LinuxInstallerLauncher(QString program = QString::fromLatin1(kProgram));

    bool launch(const QString& installerPath) override;

    // The arguments given to the program for a package file.
    static QStringList arguments(const QString& installerPath);

private:
    QString _program;
};

} // namespace lumadrop
