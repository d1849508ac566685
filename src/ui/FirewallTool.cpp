/*
 * Looks for a firewall tool to start, taking the candidates in order. For each one it tries the
 * desktop entries in the data folders, then the plain program name, and returns the first program
 * that really exists. A Windows build skips the search and returns a fixed command.
 */
#include "ui/FirewallTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumadrop {

namespace {

QStringList pathDirs() { return qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts); }

// The user's folder comes first, so its entry is tried before a system one of the same name. A
// variable that is unset or empty falls back to the usual folders.
QStringList xdgDataDirs() {
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    dirs.append(home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    dirs.append(system.split(u':', Qt::SkipEmptyParts));
    return dirs;
}

} // namespace

// An empty list stands for the environment, which is read once, here.
FirewallTool::FirewallTool(QStringList programDirs, QStringList dataDirs)
    : _programDirs(programDirs.isEmpty() ? pathDirs() : std::move(programDirs))
    , _dataDirs(dataDirs.isEmpty() ? xdgDataDirs() : std::move(dataDirs)) {}

QString FirewallTool::_findProgram(const QString& name) const {
    // An absolute path is only checked, not searched for: it must be an executable file.
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name, _programDirs);
}

QString FirewallTool::execProgram(const QString& desktopEntryPath) {
    QFile file(desktopEntryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    QString exec;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, can have Exec lines of their own, which must
            // not replace the main one.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line == QLatin1String("Hidden=true"))
            return {};
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5).trimmed();
    }
    // A quoted program may hold spaces: "/opt/my tool/run" %U gives /opt/my tool/run. Without a
    // closing quote the result is empty.
    if (exec.startsWith(u'"')) {
        const qsizetype end = exec.indexOf(u'"', 1);
        return end > 0 ? exec.mid(1, end - 1) : QString();
    }
    return exec.section(u' ', 0, 0);
}

std::optional<FirewallTool::Launch> FirewallTool::find() const {
#ifdef Q_OS_WIN
    // Windows' own page for allowing applications through the firewall.
    return Launch{QStringLiteral("control.exe"),
                  {QStringLiteral("/name"), QStringLiteral("Microsoft.WindowsFirewall"), QStringLiteral("/page"),
                   QStringLiteral("pageConfigureApps")}};
#else
    // Both routes are tried before the next candidate, so a firewall-config found only by name
    // still wins over a gufw that has an entry.
    for (const Candidate& candidate : kCandidates) {
        // The desktop entry says how the tool wants to be started (some wrap it in a launcher script).
        for (const QString& dir : _dataDirs) {
            const QString entry = dir + QStringLiteral("/applications/") + QLatin1String(candidate.desktopEntry);
            if (!QFileInfo::exists(entry))
                continue;
            const QString program = execProgram(entry);
            // An entry that is hidden or whose program is not found does not end the search: the
            // next folder follows, then the plain name.
            if (const QString found = program.isEmpty() ? QString() : _findProgram(program); !found.isEmpty())
                return Launch{found, {}};
        }
        if (const QString found = _findProgram(QLatin1String(candidate.program)); !found.isEmpty())
            return Launch{found, {}};
    }
    return std::nullopt;
#endif
}

} // namespace lumadrop
