#pragma once

#include "platform/SleepWatcher.h"

#include <memory>

namespace lumadrop {

namespace win32 {
class Win32ResumeWindow;
}

// The system's resume broadcast, heard by a hidden window of its own (the app's window may not exist yet,
// or be another toolkit's).
class WindowsSleepWatcher : public SleepWatcher {
    Q_OBJECT
public:
    explicit WindowsSleepWatcher(QObject* parent = nullptr);
    ~WindowsSleepWatcher() override;

private:
    std::unique_ptr<win32::Win32ResumeWindow> _window;
};

} // namespace lumadrop
