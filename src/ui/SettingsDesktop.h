#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace lumadrop {

// What the settings screen asks of the desktop. Each answers whether it worked, so the screen can say
// when it did not; tests hand in their own.
struct SettingsDesktop {
    // Opens an existing folder in the file manager.
    std::function<bool(const QString& folder)> openFolder;
    // Opens a web address in the browser.
    std::function<bool(const QUrl& address)> openUrl;
    std::function<bool(const QString& text)> copyText;
    // Starts a program that outlives this process.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

    // The desktop's own: the file manager and browser through the desktop's opener, the system
    // clipboard, a detached process.
    static SettingsDesktop system();
};

} // namespace lumadrop
