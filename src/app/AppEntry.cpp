#include "app/AppEntry.h"

#include "alerts/WinTrayService.h"
#include "app/DesktopFeedback.h"
#include "app/DesktopRoot.h"
#include "app/FontPreloader.h"
#include "app/QuickRevealTarget.h"
#include "app/ReceiveAvailability.h"
#include "app/StartupSequence.h"
#include "app/WindowGeometry.h"
#include "app/WindowResumeWatch.h"
#include "app/WindowReveal.h"
#include "composition/LocalLifecycleRecoveryService.h"
#include "discovery/DiscoveredDevicesState.h"
#include "l10n/AppLocalizations.h"
#include "platform/SleepWatcher.h"
#include "platform/SystemMotionSetting.h"
#include "qml/AppStateTypes.h"
#include "receive/WinLocalServerService.h"
#include "receive/WinReceiveNotifier.h"
#include "settings/WinHistoryRetirementService.h"
#include "ui/QrImageProvider.h"
#include "ui/ScreenTexts.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace lumadrop {

namespace {

// Warnings and errors (QML's among them) reach stderr; debug and info output only when QT_LOGGING_RULES
// asks for it, which takes precedence over these rules.
constexpr char kQuietRules[] = "*.debug=false\n*.info=false";
// Long enough to read before the window is used: nothing the user changes will be kept.
constexpr int kProfileNotWritableNoticeMs = 12000;

} // namespace

AppEntry::AppEntry(QQuickView& view, Options options, QObject* parent)
    : QObject(parent)
    , _view(view)
    , _options(std::move(options)) {}

AppEntry::~AppEntry() {
    // The window's items read the root: take them down before it goes.
    _view.setSource({});
    if (_receiving && _services)
        _services->server().stop();
}

AppServices* AppEntry::services() const { return _servicesReady ? _services.get() : nullptr; }

void AppEntry::main(const QStringList& arguments) {
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietRules));
    const LaunchArguments launchArgs(arguments);
    _fonts = std::make_unique<FontPreloader>(_clock);
    _revealTarget = std::make_unique<QuickRevealTarget>(&_view);
    _reveal = std::make_unique<WindowReveal>(*_revealTarget, _clock);

    StartupSequence::Steps steps;
    steps.trace = [this](const QString& label) { _trace.trace(label); };
    steps.createContainer = [this] {
        // The desktop's reduced-motion choice is read through the session's facilities (D-Bus, GSettings).
        _systemMotion = SystemMotionSetting::createDefault();
        AppServices::Options options = _options.services;
        options.systemMotion = _systemMotion.get();
        _services = std::make_unique<AppServices>(options);
    };
    steps.preloadFonts = [this](auto done) { _fonts->load(std::move(done)); };
    // The sound player opens on the first sound and the notification client on the first toast: neither
    // has set-up to wait for. Both are built with the services below.
    steps.initSounds = [](auto done) { done(); };
    steps.initNotifications = [](auto done) { done(); };
    steps.initTls = [this](auto done) {
        _services->init([this, done = std::move(done)](Result<void> started) {
            _servicesReady = started.ok();
            AppServices* services = this->services();
            // QML sees the root's own holders, as singletons of "Lumadrop.State".
            if (services) {
                registerAppStateTypes(*services);
                _feedback = std::make_unique<DesktopFeedback>(*services, _view);
            }
            // After the alerts: the shell reacts to a request once they have seen it.
            DesktopRoot::Options rootOptions;
            rootOptions.updates = _options.updates;
            _root = std::make_unique<DesktopRoot>(services, services ? services->clock() : _clock, rootOptions);
            // Said once the window is there to show it: a notice posted before the view exists never plays.
            if (services && !services->profileWritable())
                connect(
                    this, &AppEntry::shown, this,
                    [this] {
                        _root->snack().show(ScreenTexts(_root->texts()).catalogue().wsProfileNotWritable(),
                                            kProfileNotWritableNoticeMs, QStringLiteral("error"));
                    },
                    Qt::SingleShotConnection);
            if (_feedback) {
                QPointer<ShellController> shell(&_root->shell());
                _feedback->setReceivedOpener([shell](const QString& path) {
                    if (shell)
                        shell->openReceivedLocation(path);
                });
            }
            done();
        });
    };
    steps.initForegroundTasks = [](auto done) { done(); };
    // The services' own start-up has already set up the recovery (after the identity).
    steps.initRecovery = [](auto done) { done(); };
    steps.prepareWindow = [this](auto done) {
        _prepareWindow();
        done();
    };
    steps.startUpdateCheck = [this] {
        if (_feedback)
            _feedback->startUpdateChecks();
    };
    steps.initTray = [this](auto done) {
        // Without services there is nothing to keep running for: closing quits as usual.
        if (_feedback) {
            _feedback->initTray();
            _followTray();
        }
        done();
    };
    steps.startReceiving = [this] { _startReceiving(); };
    steps.runApp = [this] { _runApp(); };
    steps.onFirstFrame = [this](auto firstFrame) { _reveal->showInvisible(std::move(firstFrame)); };
    steps.reveal = [this](auto done) {
        _reveal->reveal([this, done = std::move(done)] {
            done();
            Q_EMIT shown();
        });
    };
    steps.trayReady = [this] { return _feedback && _feedback->tray().trayReady(); };
    steps.showMinimised = [this] { _showMinimised(); };

    _sequence = std::make_unique<StartupSequence>(std::move(steps), launchArgs.startedAtLogin());
    _sequence->start();
}

void AppEntry::_followTray() {
    WinTrayService& tray = _feedback->tray();
    _root->settings().setTrayAvailable(tray.trayReady());
    connect(&tray, &WinTrayService::trayReadyChanged, this, [this](bool ready) {
        _root->settings().setTrayAvailable(ready);
        // A window hidden to the tray (or at login) would be out of reach once the tray has gone. Before
        // the app runs the start-up decides how the window shows.
        if (!ready && _sequence && _sequence->isAppRunning() && !_view.isVisible())
            _showMinimised();
    });
}

void AppEntry::_showMinimised() {
    // A window hidden at login may still be transparent from the reveal's first step.
    _view.setOpacity(1);
    _view.showMinimized();
}

void AppEntry::_prepareWindow() {
    // The host placed the window; here it only leaves full screen, maximised or minimised states.
    _view.setWindowStates(Qt::WindowNoState);
    _view.setFlag(Qt::FramelessWindowHint, true);
    _view.setMinimumSize(QSize(WindowGeometry::kMinimumWidth, WindowGeometry::kMinimumHeight));
    if (_view.size() != QSize(WindowGeometry::kWidth, WindowGeometry::kHeight))
        _view.resize(WindowGeometry::kWidth, WindowGeometry::kHeight);
    _view.setColor(Theme::pageInk());
    _view.setTitle(WindowGeometry::kTitle);
}

void AppEntry::_startReceiving() {
    AppServices* services = this->services();
    if (!services)
        return;
    _receiving = true;
    WinHistoryRetirementService(services->secrets(), services->preferences()).clearLegacyData();
    // Incoming requests are answered for the life of the process.
    services->receiveState().watch();
    // Peers find this device once it can answer them: discovery starts when the server has started (and
    // announces only while it runs), and watching the nearby list keeps it running until the process ends.
    _availability = std::make_unique<ReceiveAvailability>(services->server(), services->discovery(), _root->shell());
    services->server().start([this, self = QPointer<AppEntry>(this), services] {
        if (!self)
            return;
        if (!_resumeWatch) {
            services->discoveredDevices().watch();
            _trace.trace(QStringLiteral("discovery"));
            // Coming back to the window (un-minimised, or shown from the tray) checks the network side
            // again; the recovery keeps what is still heard, the selection and the focused field.
            _resumeWatch = std::make_unique<WindowResumeWatch>(&_view);
            connect(_resumeWatch.get(), &WindowResumeWatch::resumed, this,
                    [services] { services->recovery().onAppResumed(); });
            // So does the system waking from sleep (the recovery's debounce merges it with an un-minimise).
            _sleep = SleepWatcher::createDefault();
            connect(_sleep.get(), &SleepWatcher::resumed, this, [services] { services->recovery().onAppResumed(); });
        }
    });
}

void AppEntry::_runApp() {
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    _view.setResizeMode(QQuickView::SizeRootObjectToView);
    _view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine owns the provider.
    _view.engine()->addImageProvider(QString::fromLatin1(QrImageProvider::kName), new QrImageProvider);
    _root->attach(*_view.engine());
    _view.setSource(QUrl(kRootUrl));
    if (_view.status() != QQuickView::Ready || !_view.rootObject())
        Q_EMIT failed();
}

} // namespace lumadrop
