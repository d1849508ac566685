#include "composition/AppServices.h"
#include "qml/AppStateTypes.h"
#include "send/WinSelectionNotifier.h"
#include "settings/ThemeModeNotifier.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>
#include <optional>

using namespace lumadrop;

// What the C++ side does in these tests; QML calls it, then reads the holders as any screen would.
class Publisher : public QObject {
    Q_OBJECT
public:
    explicit Publisher(AppServices& services) : _services(services) {}

    Q_INVOKABLE void addText(const QString& text) { _services.selection().addText(text); }
    // A theme chosen outside the app, seen at the next load.
    Q_INVOKABLE void storeThemeMode(const QString& mode) {
        _services.preferences().setString(QString::fromLatin1(PreferenceKeys::kThemeMode), mode);
        _services.themeMode().load();
    }

private:
    AppServices& _services;
};

// One real root on a fresh profile for the whole run, registered before QML loads.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        if (!_profile.isValid())
            qFatal("no temporary folder for the profile");
        AppServices::Options options;
        options.profileDirectory = _profile.path();
        _services = std::make_unique<AppServices>(options);
        std::optional<Result<void>> ready;
        _services->init([&ready](Result<void> result) { ready = result; });
        // The first start makes the device's key pair on a worker.
        if (!QTest::qWaitFor([&ready] { return ready.has_value(); }, 60000) || !ready->ok())
            qFatal("the application root did not start");
        registerAppStateTypes(*_services);
        _publisher = std::make_unique<Publisher>(*_services);
    }

    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->rootContext()->setContextProperty(QStringLiteral("publisher"), _publisher.get());
    }

private:
    QTemporaryDir _profile;
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<Publisher> _publisher;
};

QUICK_TEST_MAIN_WITH_SETUP(appstate, Setup)
#include "tst_appstate.moc"
