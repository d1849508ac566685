#include "platform/windows/WindowsSystemMotionSetting.h"

#include "platform/windows/win32/WinAnimationSetting.h"

namespace lumadrop {

void WindowsSystemMotionSetting::queryAnimationsDisabled(std::function<void(bool disabled)> done) {
    // One quick system call: answered at once.
    done(windowsAnimationsDisabled());
}

std::unique_ptr<SystemMotionSetting> SystemMotionSetting::createDefault() {
    return std::make_unique<WindowsSystemMotionSetting>();
}

} // namespace lumadrop
