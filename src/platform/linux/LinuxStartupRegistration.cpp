/*
 * Turns starting at login on or off by writing or removing a desktop entry in the autostart
 * folder. setEnabled() has desktopEntry() build the text, which quotes the executable's path
 * through quoteExecArgument(), and saves it at entryPath(). No flag is kept: isEnabled() looks at
 * the disk each time, so a change made outside the app is seen too.
 */
#include "platform/linux/LinuxStartupRegistration.h"

#include "core/LaunchArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lumadrop {

LinuxStartupRegistration::LinuxStartupRegistration(QString configHome, QString executablePath)
    : _configHome(configHome.isEmpty() ? defaultConfigHome() : std::move(configHome))
    , _executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executablePath)) {}

QString LinuxStartupRegistration::defaultConfigHome() {
    // XDG base directories must be absolute; a relative value is ignored.
    const QString fromEnv = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv))
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString LinuxStartupRegistration::entryPath() const {
    return _configHome + u'/' + QLatin1String(kAutostartFolder) + u'/' + QLatin1String(kEntryFileName);
}

QString LinuxStartupRegistration::quoteExecArgument(const QString& argument) {
    // Inside a quoted argument ", `, $ and \ take a backslash. The file's string escaping then
    // doubles every backslash once more, and % must be doubled as it introduces field codes.
    QString quoted = QStringLiteral("\"");
    // For example, /opt/a$b/100% is written as "/opt/a\\$b/100%%", and a single backslash in the
    // path becomes four.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\") + c;
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == u'%')
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    quoted += u'"';
    return quoted;
}

std::optional<QByteArray> LinuxStartupRegistration::desktopEntry(const QString& executablePath) {
    if (executablePath.isEmpty())
        return std::nullopt;
    // A line break in the path would end the Exec line, and the rest would be read as further keys
    // of the entry.
    for (const QChar c : executablePath) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // The flag stays outside the quotes, so that it reaches the program as an argument of its own.
    const QString exec = quoteExecArgument(executablePath) + u' ' + QLatin1String(LaunchArguments::kStartupFlag);
    QByteArray entry = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=Lumadrop\n"
                       "Comment=Share files with devices on your network\n";
    entry += "Exec=" + exec.toUtf8() + '\n';
    entry += "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n";
    return entry;
}

bool LinuxStartupRegistration::setEnabled(bool enable) {
    const QString path = entryPath();
    if (!enable) {
        // exists() follows links and so reports a dangling one as missing; the second test lets
        // that link be removed as well. An entry that is already gone counts as success.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        return QFile::remove(path);
    }
    const std::optional<QByteArray> entry = desktopEntry(_executablePath);
    if (!entry || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The text goes to a temporary file that replaces the entry on commit(), so a failed write
    // leaves the earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*entry) != entry->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<bool> LinuxStartupRegistration::isEnabled() const {
    // A dangling link starts nothing at login.
    return QFileInfo(entryPath()).isFile();
}

std::unique_ptr<StartupRegistration> StartupRegistration::createDefault() {
    return std::make_unique<LinuxStartupRegistration>();
}

} // namespace lumadrop
