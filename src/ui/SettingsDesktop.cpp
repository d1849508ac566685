#include "ui/SettingsDesktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

namespace lumadrop {

SettingsDesktop SettingsDesktop::system() {
    SettingsDesktop desktop;
    desktop.openFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    desktop.openUrl = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
    desktop.copyText = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setText(text);
        // Some platforms take the text without telling; reading it back is the only check there is.
        return clipboard->text() == text;
    };
    desktop.startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return desktop;
}

} // namespace lumadrop
