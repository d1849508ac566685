#pragma once

#include <QString>

#include <memory>

namespace lumadrop {

// Hands a downloaded update installer to the system, in a process of its own that outlives this one.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // Starts the installer file detached; false when it could not be started. What the installer then
    // does, and whether it succeeds, is not reported back.
    virtual bool launch(const QString& installerPath) = 0;

    // The file name ending of this platform's installer package (".deb", ".exe").
    static QString fileExtension();
    // The implementation of the platform this build targets.
    static std::unique_ptr<InstallerLauncher> createDefault();
};

} // namespace lumadrop
