#pragma once

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace lumadrop {

// Optional start-up timing log, switched on by the presence of LUMADROP_STARTUP_TRACE.
class StartupTrace {
public:
    static constexpr const char* kEnvironmentVariable = "LUMADROP_STARTUP_TRACE";
    static constexpr const char* kFileName = "lumadrop_startup.txt";

    // Appends "<elapsed ms>ms <label>\n"; failures lose the line silently.
    void trace(const QString& label);

    bool enabled();
    // TEMP when set, otherwise the system's temporary folder.
    static QString traceFilePath();

private:
    std::optional<bool> _traceStartup;
    QElapsedTimer _startupClock;
};

} // namespace lumadrop
