#pragma once

#include "composition/AppServices.h"
#include "core/StartupTrace.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QQuickView;

namespace lumadrop {

class AppContext;
class DesktopFeedback;
class FontPreloader;
class PortalColorScheme;
class QuickRevealTarget;
class StartupSequence;
class SystemMotionSetting;
class ThemeBinding;
class WindowReveal;

// The entry the host calls with its arguments and the still hidden window: starts the services in
// order, builds the app root in the window and reveals it.
class AppEntry : public QObject {
    Q_OBJECT
public:
    static inline const QString kRootUrl = QStringLiteral("qrc:/qt/qml/Lumadrop/qml/LumadropApp.qml");
    // Set, Qt's diagnostics stay on (for debugging; the app prints nothing otherwise).
    static constexpr const char* kDiagnosticsVariable = "LUMADROP_QT_MESSAGES";

    AppEntry(QQuickView& view, AppServices::Options options = {}, QObject* parent = nullptr);
    ~AppEntry() override;

    void main(const QStringList& arguments);

    AppContext* context() const { return _context.get(); }

Q_SIGNALS:
    // The app root could not be built: the host ends with status 1.
    void failed();
    // The window has been revealed (never with "--startup").
    void shown();

private:
    void _prepareWindow();
    void _runApp();
    void _onApplicationStateChanged(Qt::ApplicationState state);

    QQuickView& _view;
    AppServices::Options _options;
    std::unique_ptr<SystemMotionSetting> _systemMotion;
    StartupTrace _trace;
    std::unique_ptr<AppContext> _context;
    std::unique_ptr<FontPreloader> _fonts;
    std::unique_ptr<QuickRevealTarget> _revealTarget;
    std::unique_ptr<WindowReveal> _reveal;
    std::unique_ptr<ThemeBinding> _themeBinding;
    std::unique_ptr<PortalColorScheme> _colorScheme;
    std::unique_ptr<StartupSequence> _sequence;
    // After the container: it reads the services.
    std::unique_ptr<DesktopFeedback> _feedback;
};

} // namespace lumadrop
