#pragma once

#include <QStringList>

namespace lumadrop {

// The command-line arguments the host handed over, kept for the life of the process.
class LaunchArguments {
public:
    static constexpr const char* kStartupFlag = "--startup";

    LaunchArguments() = default;
    explicit LaunchArguments(QStringList arguments) : _launchArgs(std::move(arguments)) {}

    const QStringList& arguments() const { return _launchArgs; }
    // Started with the login session: the window stays hidden. Exact, case-sensitive match.
    bool startedAtLogin() const { return _launchArgs.contains(QLatin1String(kStartupFlag), Qt::CaseSensitive); }

private:
    QStringList _launchArgs;
};

} // namespace lumadrop
