/*
 * Runs the start-up steps through callbacks, each stage starting the next when it reports done.
 * Two joins hold the order: _pendingSetUps waits for the three parallel set-ups, and _fontsDone
 * with _waitingForFonts lets _afterFonts run once both fonts and window are ready. A step that
 * does not report done holds up what depends on it. The callbacks keep a bare this, so the
 * sequence has to outlive them.
 */
#include "app/StartupSequence.h"

namespace lumadrop {

StartupSequence::StartupSequence(Steps steps, bool startedAtLogin, QObject* parent)
    : QObject(parent)
    , _steps(std::move(steps))
    , _startedAtLogin(startedAtLogin) {}

void StartupSequence::_step(const QString& label) {
    // Only trace, trayReady and showMinimised are tested before use; any other step that is
    // reached has to be set.
    if (_steps.trace)
        _steps.trace(label);
}

void StartupSequence::start() {
    _steps.createContainer();
    _step(QStringLiteral("container"));

    // Fonts are started first but awaited only after the window has been prepared.
    _steps.preloadFonts([this] {
        _step(QStringLiteral("fonts"));
        _fontsDone = true;
        // If the fonts finish before the window, only _fontsDone is recorded, and the
        // prepareWindow callback goes on from there.
        if (_waitingForFonts) {
            _waitingForFonts = false;
            _afterFonts();
        }
    });

    // A step may answer before returning: count every set-up first, then start them.
    _pendingSetUps = 3;
    const auto setUpDone = [this](const QString& label) {
        return [this, label] {
            _step(label);
            // The count falls from 3 to 0 in whatever order the set-ups answer, and the last one
            // starts the chain.
            if (--_pendingSetUps == 0)
                _afterParallelSetUps();
        };
    };
    _steps.initSounds(setUpDone(QStringLiteral("sounds")));
    _steps.initNotifications(setUpDone(QStringLiteral("notifications")));
    _steps.initTls(setUpDone(QStringLiteral("tls")));
}

void StartupSequence::_afterParallelSetUps() {
    _steps.initForegroundTasks([this] {
        _steps.initRecovery([this] {
            _steps.prepareWindow([this] {
                _steps.startUpdateCheck();
                if (_fontsDone)
                    _afterFonts();
                else
                    _waitingForFonts = true;
            });
        });
    });
}

void StartupSequence::_afterFonts() {
    _steps.initTray([this] {
        _step(QStringLiteral("server"));
        _steps.startReceiving();
        _step(QStringLiteral("runApp"));
        _steps.runApp();
        _appRunning = true;
        if (_startedAtLogin) {
            // Without trayReady the tray is taken to work, and the window stays hidden.
            if (_steps.trayReady && !_steps.trayReady() && _steps.showMinimised) {
                _step(QStringLiteral("minimised"));
                _steps.showMinimised();
            }
            return;
        }
        _steps.onFirstFrame([this] {
            _step(QStringLiteral("first frame"));
            _steps.reveal([this] { _step(QStringLiteral("shown")); });
        });
    });
}

} // namespace lumadrop
