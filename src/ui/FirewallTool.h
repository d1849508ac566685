#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lumadrop {

// The desktop's page for letting an application through the firewall. On Windows that is the control
// panel's page; on Linux the first of the known firewall tools that is installed, found on PATH or
// through its desktop entry. None when no tool is installed: the screen then hides its button.
class FirewallTool {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };

    // Linux tools in the order they are preferred: the program and its desktop entry's file name.
    struct Candidate {
        const char* program;
        const char* desktopEntry;
    };
    static constexpr Candidate kCandidates[] = {
        {"firewall-config", "firewall-config.desktop"},
        {"gufw", "gufw.desktop"},
    };

    // Folders searched for programs and for applications/<entry> (empty lists: $PATH and the XDG data
    // folders).
    explicit FirewallTool(QStringList programDirs = {}, QStringList dataDirs = {});

    std::optional<Launch> find() const;

    // The program an entry's Exec line starts (its first word, unquoted); empty when it has none or
    // the entry is hidden.
    static QString execProgram(const QString& desktopEntryPath);

private:
    QString _findProgram(const QString& name) const;

    QStringList _programDirs;
    QStringList _dataDirs;
};

} // namespace lumadrop
