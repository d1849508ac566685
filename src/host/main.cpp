#include "app/AppEntry.h"
#include "host/HostWindow.h"
#include "host/SingleInstance.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lumadrop"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumadrop"));
    const QStringList arguments = application.arguments().mid(1);

    SingleInstance instance(SingleInstance::defaultDirectory());
    if (!instance.acquire()) {
        // A first instance that cannot be reached (still starting) is left alone: still status 0.
        instance.notifyFirst();
        return 0;
    }

    HostWindow window;
    window.placeUnderCursor();
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &HostWindow::bringToFront);
    // The host looks for the flag anywhere in the command line; the app wants it as a whole argument.
    if (!arguments.join(QLatin1Char(' ')).contains(QLatin1String("--startup")))
        window.startShowTimer();

    AppEntry entry(window);
    int status = 0;
    QObject::connect(&entry, &AppEntry::failed, &application, [&status] {
        status = 1;
        QGuiApplication::exit(1);
    });
    entry.main(arguments);
    const int loop = QGuiApplication::exec();
    return status != 0 ? status : loop;
}
