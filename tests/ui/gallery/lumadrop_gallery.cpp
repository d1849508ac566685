// Starts the app as the host does, then puts its shell into each state and saves a picture of the
// window: lumadrop_gallery OUTPUT_DIR SUFFIX. Run by scripts/screens on a private X display.
#include "app/AppEntry.h"
#include "app/WindowGeometry.h"
#include "host/HostWindow.h"
#include "ui/WinSnackController.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        fprintf(stderr, "usage: lumadrop_gallery OUTPUT_DIR SUFFIX\n");
        return 2;
    }
    const QDir out(args.at(1));
    const QString suffix = args.at(2);
    HostWindow window;
    window.placeUnderCursor();
    AppEntry entry(window);
    QObject::connect(&entry, &AppEntry::failed, [] { QGuiApplication::exit(1); });
    QObject::connect(&entry, &AppEntry::shown, &application, [&] {
        // The display is made at the size wanted: the window fills it.
        window.setGeometry(window.screen()->geometry());
        QQuickItem* root = window.rootObject();
        QObject* router = root->findChild<QObject*>("router");
        const auto shell = [&] { return root->findChild<QObject*>("shellController"); };
        const auto shoot = [&](const QString& name) {
            settle(900);
            const QString file = out.filePath(name + "-" + suffix + ".png");
            if (!window.grabWindow().save(file))
                fprintf(stderr, "could not write %s\n", qPrintable(file));
        };
        shoot("transfer");
        QMetaObject::invokeMethod(shell(), "openSettings");
        shoot("settings");
        QMetaObject::invokeMethod(shell(), "backToTransfer");
        WinSnackController::instance()->show("Files received.", 60000, "success");
        shoot("notice-success");
        WinSnackController::instance()->show("Lumadrop is ready to receive.", 60000, "info");
        shoot("notice-info");
        WinSnackController::instance()->show("Couldn\u2019t open the received item. It may have been moved.", 60000,
                                             "error");
        shoot("notice-error");
        WinSnackController::instance()->dismiss();
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/nowhere"));
        shoot("error-page");
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/home"));
        window.showMaximized();
        shoot("maximized");
        QGuiApplication::quit();
    });
    entry.main({});
    return QGuiApplication::exec();
}
