#pragma once

#include "platform/InstallerLauncher.h"

#include <QStringList>

namespace lumadrop {

// Runs the setup program silently: it closes the running app itself and does not restart the machine.
class WindowsInstallerLauncher : public InstallerLauncher {
public:
    bool launch(const QString& installerPath) override;

    static QStringList arguments();
};

} // namespace lumadrop
