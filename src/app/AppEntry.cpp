#include "app/AppEntry.h"

#include "app/AppContext.h"
#include "app/AppStateHolders.h"
#include "app/DesktopFeedback.h"
#include "app/FontPreloader.h"
#include "app/PortalColorScheme.h"
#include "app/QuickRevealTarget.h"
#include "app/StartupSequence.h"
#include "app/ThemeBinding.h"
#include "app/WindowGeometry.h"
#include "app/WindowReveal.h"
#include "composition/LocalLifecycleRecoveryService.h"
#include "platform/SystemMotionSetting.h"
#include "qml/AppStateTypes.h"
#include "ui/QrImageProvider.h"
#include "ui/Texts.h"
#include "ui/UiClock.h"
#include "ui/WinTheme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace lumadrop {

namespace {
void silentMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

AppEntry::AppEntry(QQuickView& view, AppServices::Options options, QObject* parent)
    : QObject(parent)
    , _view(view)
    , _options(std::move(options)) {}

AppEntry::~AppEntry() {
    // The window's items read the container: take them down before it goes.
    _view.setSource({});
}

void AppEntry::main(const QStringList& arguments) {
    if (!qEnvironmentVariableIsSet(kDiagnosticsVariable))
        qInstallMessageHandler(silentMessages);
    const LaunchArguments launchArgs(arguments);
    Clock& clock = UiClock::get();
    _fonts = std::make_unique<FontPreloader>(clock);
    _revealTarget = std::make_unique<QuickRevealTarget>(&_view);
    _reveal = std::make_unique<WindowReveal>(*_revealTarget, clock);

    StartupSequence::Steps steps;
    steps.trace = [this](const QString& label) { _trace.trace(label); };
    steps.createContainer = [this, launchArgs] {
        _context = std::make_unique<AppContext>(launchArgs, _trace);
        _context->setWindow(&_view);
        // The desktop's reduced-motion choice is read through the session's facilities (D-Bus, GSettings).
        _systemMotion = SystemMotionSetting::createDefault();
        AppServices::Options options = _options;
        options.systemMotion = _systemMotion.get();
        _context->setServices(std::make_unique<AppServices>(options));
    };
    steps.preloadFonts = [this](auto done) { _fonts->load(std::move(done)); };
    // The sound player opens on the first sound and the notification client on the first toast: neither
    // has set-up to wait for. Both are built with the services below.
    steps.initSounds = [](auto done) { done(); };
    steps.initNotifications = [](auto done) { done(); };
    steps.initTls = [this](auto done) {
        _context->servicesBeingStarted().init([this, done = std::move(done)](Result<void> started) {
            _context->markServicesReady(started.ok());
            // QML sees the root's own holders, as singletons of "Lumadrop.State".
            if (started.ok()) {
                registerAppStateTypes(*_context->services());
                _feedback = std::make_unique<DesktopFeedback>(*_context->services(), _view);
            }
            _context->setHolders(std::make_unique<AppStateHolders>(_context->services()));
            _themeBinding =
                std::make_unique<ThemeBinding>(*_context->holders(), *WinTheme::instance(), *Texts::instance());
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
        if (_feedback)
            _feedback->initTray();
        done();
    };
    steps.runApp = [this] { _runApp(); };
    steps.onFirstFrame = [this](auto firstFrame) { _reveal->showInvisible(std::move(firstFrame)); };
    steps.reveal = [this](auto done) {
        _reveal->reveal([this, done = std::move(done)] {
            done();
            Q_EMIT shown();
        });
    };

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppEntry::_onApplicationStateChanged);
    _sequence = std::make_unique<StartupSequence>(std::move(steps), launchArgs.startedAtLogin());
    _sequence->start();
}

void AppEntry::_prepareWindow() {
    // The host placed the window; here it only leaves full screen, maximised or minimised states.
    _view.setWindowStates(Qt::WindowNoState);
    _view.setFlag(Qt::FramelessWindowHint, true);
    _view.setMinimumSize(QSize(WindowGeometry::kMinimumWidth, WindowGeometry::kMinimumHeight));
    if (_view.size() != QSize(WindowGeometry::kWidth, WindowGeometry::kHeight))
        _view.resize(WindowGeometry::kWidth, WindowGeometry::kHeight);
    _view.setColor(WinTheme::pageInk());
    _view.setTitle(WindowGeometry::kTitle);
}

void AppEntry::_runApp() {
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    _view.setResizeMode(QQuickView::SizeRootObjectToView);
    _view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine owns the provider.
    _view.engine()->addImageProvider(QString::fromLatin1(QrImageProvider::kName), new QrImageProvider);
    _view.setSource(QUrl(kRootUrl));
    if (_view.status() != QQuickView::Ready || !_view.rootObject())
        Q_EMIT failed();
}

void AppEntry::_onApplicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || !_context)
        return;
    // Coming back to the app: no field keeps the keyboard, and the network side is checked again.
    if (QQuickItem* focused = _view.activeFocusItem(); focused && focused != _view.contentItem())
        _view.contentItem()->forceActiveFocus();
    if (AppServices* services = _context->services())
        services->recovery().onAppResumed();
}

} // namespace lumadrop
