#pragma once

#include "core/LaunchArguments.h"
#include "core/StartupTrace.h"

#include <QObject>

#include <memory>

class QQuickWindow;

namespace lumadrop {

class AppServices;
class AppStateHolders;

// The application-wide state container, published process-wide so that services outside the screen
// tree and the controllers QML creates reach the same holders.
class AppContext : public QObject {
    Q_OBJECT
public:
    AppContext(LaunchArguments arguments, StartupTrace& trace, QObject* parent = nullptr);
    ~AppContext() override;

    // The published container; null before the entry made one and after it is gone.
    static AppContext* instance();

    const LaunchArguments& launchArguments() const { return _launchArgs; }
    StartupTrace& trace() { return _trace; }

    // Null until the services started, and for good when they could not.
    AppServices* services() { return _servicesReady ? _services.get() : nullptr; }
    AppServices& servicesBeingStarted() { return *_services; }
    void setServices(std::unique_ptr<AppServices> services) { _services = std::move(services); }
    void markServicesReady(bool ready) { _servicesReady = ready; }

    AppStateHolders* holders() { return _holders.get(); }
    void setHolders(std::unique_ptr<AppStateHolders> holders);

    QQuickWindow* window() const { return _window; }
    void setWindow(QQuickWindow* window) { _window = window; }

Q_SIGNALS:
    void holdersReady();

private:
    LaunchArguments _launchArgs;
    StartupTrace& _trace;
    std::unique_ptr<AppServices> _services;
    bool _servicesReady = false;
    std::unique_ptr<AppStateHolders> _holders;
    QQuickWindow* _window = nullptr;
};

} // namespace lumadrop
