#include "app/AppEntry.h"
#include "host/HostWindow.h"
#include "host/SingleInstance.h"
#include "platform/GraphicsDevice.h"

#include <QApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

int main(int argc, char** argv) {
    // OpenGL on a CPU rasteriser loads a compiler and uploads every frame as a texture: without a
    // graphics device the software renderer paints the same window in half the memory. An explicit
    // choice in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") &&
        !GraphicsDevice::present())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A QApplication: the tray menu is a widget.
    QApplication application(argc, argv);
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
