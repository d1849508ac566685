#include "app/DesktopRoot.h"
#include "core/SystemClock.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

// Runs the QML test files in ui/qml against the app's own module, on a desktop root without services.
class QmlSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        _roots.push_back(std::make_unique<lumadrop::DesktopRoot>(nullptr, _clock));
        _roots.back()->attach(*engine);
    }

private:
    lumadrop::SystemClock _clock;
    // One per test file's engine; they outlive the engines.
    std::vector<std::unique_ptr<lumadrop::DesktopRoot>> _roots;
};

QUICK_TEST_MAIN_WITH_SETUP(lumadrop_qml, QmlSetup)
#include "tst_qml.moc"
