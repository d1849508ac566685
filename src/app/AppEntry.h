#pragma once

#include "composition/AppServices.h"
#include "core/LaunchArguments.h"
#include "core/StartupTrace.h"
#include "core/SystemClock.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QQuickView;

namespace lumadrop {

class DesktopFeedback;
class DesktopRoot;
class FontPreloader;
class QuickRevealTarget;
class ReceiveAvailability;
class SleepWatcher;
class StartupSequence;
class SystemMotionSetting;
class UpdateCardSource;
class WindowResumeWatch;
class WindowReveal;

// The entry the host calls with its arguments and the still hidden window: starts the services in
// order, builds the desktop root, runs the app root in the window and reveals it.
class AppEntry : public QObject {
    Q_OBJECT
public:
    static inline const QString kRootUrl = QStringLiteral("qrc:/qt/qml/Lumadrop/qml/LumadropApp.qml");

    struct Options {
        AppServices::Options services;
        // The about card's update source instead of the app's update service (the screenshot gallery).
        UpdateCardSource* updates = nullptr;
    };

    AppEntry(QQuickView& view, Options options, QObject* parent = nullptr);
    explicit AppEntry(QQuickView& view, QObject* parent = nullptr) : AppEntry(view, Options(), parent) {}
    ~AppEntry() override;

    void main(const QStringList& arguments);

    // Null until the services have started, and for good when they could not.
    AppServices* services() const;
    // Null until the services' start has been answered.
    DesktopRoot* root() const { return _root.get(); }

Q_SIGNALS:
    // The app root could not be built: the host ends with status 1.
    void failed();
    // The window has been revealed (never with "--startup").
    void shown();

private:
    void _prepareWindow();
    // The settings screen and the hidden window follow the tray as it comes and goes.
    void _followTray();
    void _showMinimised();
    void _startReceiving();
    void _runApp();

    QQuickView& _view;
    Options _options;
    SystemClock _clock;
    std::unique_ptr<SystemMotionSetting> _systemMotion;
    StartupTrace _trace;
    std::unique_ptr<AppServices> _services;
    bool _servicesReady = false;
    std::unique_ptr<FontPreloader> _fonts;
    std::unique_ptr<QuickRevealTarget> _revealTarget;
    std::unique_ptr<WindowReveal> _reveal;
    std::unique_ptr<StartupSequence> _sequence;
    // After the services: both read them.
    std::unique_ptr<DesktopFeedback> _feedback;
    std::unique_ptr<DesktopRoot> _root;
    std::unique_ptr<WindowResumeWatch> _resumeWatch;
    std::unique_ptr<SleepWatcher> _sleep;
    // Last: it follows the server for the shell and discovery, and goes before them.
    std::unique_ptr<ReceiveAvailability> _availability;
    bool _receiving = false;
};

} // namespace lumadrop
