#pragma once

#include "platform/TaskbarProgress.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace lumadrop {

// Progress on the app's dock entry through the launcher-entry signal that docks listen for (not every
// desktop shows it). The signal has no busy state: a busy value hides the bar rather than show a
// fraction that means nothing. The bar is removed when this object goes.
class UnityLauncherProgress : public TaskbarProgress {
public:
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kPath = "/org/lumadrop/LauncherEntry";
    static constexpr const char* kAppUri = "application://lumadrop.desktop";

    explicit UnityLauncherProgress(QDBusConnection bus = QDBusConnection::sessionBus());
    ~UnityLauncherProgress() override;

    void setProgress(double value) override;

private:
    void _emit(bool visible, double progress);

    QDBusConnection _bus;
    bool _visible = false;
};

} // namespace lumadrop
