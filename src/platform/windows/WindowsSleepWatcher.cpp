#include "platform/windows/WindowsSleepWatcher.h"

#include "platform/windows/win32/Win32ResumeWindow.h"

namespace lumadrop {

WindowsSleepWatcher::WindowsSleepWatcher(QObject* parent)
    : SleepWatcher(parent)
    , _window(std::make_unique<win32::Win32ResumeWindow>([this] {
        // Queued: the broadcast is being dispatched inside the message loop, listeners run after it.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT resumed(); }, Qt::QueuedConnection);
    })) {}

WindowsSleepWatcher::~WindowsSleepWatcher() = default;

std::unique_ptr<SleepWatcher> SleepWatcher::createDefault() { return std::make_unique<WindowsSleepWatcher>(); }

} // namespace lumadrop
