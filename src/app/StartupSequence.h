#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace lumadrop {

// The app's start-up order: the services that may run together are started together, the rest are
// awaited one after the other, and the window is revealed only after the first frame. With "--startup"
// it stays hidden in the tray, or starts minimised where there is no tray to find it in. Every step is
// handed in, so the order can be checked without a window or services.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using AsyncStep = std::function<void(Done done)>;

    struct Steps {
        std::function<void()> createContainer;
        AsyncStep preloadFonts;
        AsyncStep initSounds;
        AsyncStep initNotifications;
        AsyncStep initTls;
        AsyncStep initForegroundTasks;
        AsyncStep initRecovery;
        AsyncStep prepareWindow;
        std::function<void()> startUpdateCheck;
        AsyncStep initTray;
        // Starts the transfer server (and, once it runs, discovery) without waiting for it: the shell
        // only shows whether it runs.
        std::function<void()> startReceiving;
        std::function<void()> runApp;
        // Calls its argument once, after the first frame has been drawn. A hidden Qt Quick window draws
        // nothing, so this shows the window at opacity 0 first.
        std::function<void(Done afterFirstFrame)> onFirstFrame;
        AsyncStep reveal;
        // Whether the tray shows the app once set up (unset: it does).
        std::function<bool()> trayReady;
        // A start at login without a tray: the window shows minimised, so the app can be found.
        std::function<void()> showMinimised;
        std::function<void(const QString& label)> trace;
    };

    StartupSequence(Steps steps, bool startedAtLogin, QObject* parent = nullptr);

    void start();
    bool isAppRunning() const { return _appRunning; }

private:
    void _afterParallelSetUps();
    void _afterFonts();
    void _step(const QString& label);

    Steps _steps;
    bool _startedAtLogin;
    int _pendingSetUps = 0;
    bool _fontsDone = false;
    bool _waitingForFonts = false;
    bool _appRunning = false;
};

} // namespace lumadrop
