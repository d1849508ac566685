#pragma once

#include "platform/StartupRegistration.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumadrop {

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/lumadrop.desktop, that runs the executable with
// "--startup".
class LinuxStartupRegistration : public StartupRegistration {
public:
    static constexpr const char* kEntryFileName = "lumadrop.desktop";
    static constexpr const char* kAutostartFolder = "autostart";

    // Empty arguments mean $XDG_CONFIG_HOME (else ~/.config) and the running executable.
    explicit LinuxStartupRegistration(QString configHome = {}, QString executablePath = {});

    bool setEnabled(bool enable) override;
    std::optional<bool> isEnabled() const override;

    QString entryPath() const;

    // The whole entry file, or none for a path that an entry cannot carry (control characters).
    static std::optional<QByteArray> desktopEntry(const QString& executablePath);
    // One Exec argument quoted by the Desktop Entry rules, as it is written in the file.
    static QString quoteExecArgument(const QString& argument);
    static QString defaultConfigHome();

private:
    QString _configHome;
    QString _executablePath;
};

} // namespace lumadrop
