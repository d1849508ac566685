/*
 * Opens the received item on the desktop, trying the most precise view first. A file is selected
 * in the file manager, or else its folder is opened; a folder is opened itself; a path that is
 * empty or no longer exists leads to the save folder. The desktop calls are passed in as
 * functions, and an unset one counts as a refusal.
 */
#include "ui/ReceivedLocationOpener.h"

#include "receive/ReceiveSaveDirectory.h"
#include "storage/PreferencesStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace lumadrop {

ReceivedLocationOpener::Desktop ReceivedLocationOpener::systemDesktop() {
    Desktop desktop;
    desktop.showItem = [](const QString& file) {
        static const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusConnectionInterface* names = bus.interface();
        if (!bus.isConnected() || !names)
            return false;
        // A file manager that is not running still counts if D-Bus can start it on demand. This is
        // checked first because send() only queues the message: its true result does not mean that
        // anyone handled the call.
        const bool owned = names->isServiceRegistered(service).value();
        const bool activatable = names->activatableServiceNames().value().contains(service);
        if (!owned && !activatable)
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        return bus.send(call);
    };
    desktop.openFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    return desktop;
}

ReceivedLocationOpener::ReceivedLocationOpener(const PreferencesStore* preferences, Desktop desktop)
    : _preferences(preferences)
    , _desktop(std::move(desktop)) {}

QString ReceivedLocationOpener::saveFolder() const {
    if (_preferences) {
        const std::optional<QString> stored = _preferences->getString(ReceiveSaveDirectory::kPreferenceKey);
        // An empty stored path counts as unset and falls back to the Downloads folder.
        if (stored && !stored->isEmpty())
            return *stored;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
        .filePath(QStringLiteral("Lumadrop"));
}

bool ReceivedLocationOpener::open(const QString& path) const {
    const auto openFolder = [this](const QString& folder) {
        return _desktop.openFolder && _desktop.openFolder(folder);
    };
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile())
        return (_desktop.showItem && _desktop.showItem(info.absoluteFilePath())) || openFolder(info.absolutePath());
    if (!path.isEmpty() && info.isDir())
        return openFolder(info.absoluteFilePath());
    const QString folder = saveFolder();
    // Creates the folder with any missing parents, since it may not exist yet; an existing one is
    // left as it is.
    QDir().mkpath(folder);
    return openFolder(folder);
}

} // namespace lumadrop
