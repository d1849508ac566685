#include "platform/windows/WindowsSystemMotionSetting.h"

#include "platform/windows/win32/Win32AnimationSetting.h"

namespace lumadrop {

void WindowsSystemMotionSetting::queryAnimationsDisabled(std::function<void(bool disabled)> done) {
    // One quick system call: answered at once.
    done(win32::windowsAnimationsDisabled());
}

std::unique_ptr<SystemMotionSetting> SystemMotionSetting::createDefault() {
    return std::make_unique<WindowsSystemMotionSetting>();
}

} // namespace lumadrop
