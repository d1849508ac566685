/*
 * Passes the start at sign-in setting to the Win32 layer, which waits for reg.exe, so the call can
 * block for seconds.
 */
#include "platform/windows/WindowsStartupRegistration.h"

#include "platform/windows/win32/Win32StartupRegistration.h"

namespace lumadrop {

bool WindowsStartupRegistration::setEnabled(bool enable) {
    return win32::Win32StartupRegistration::setWindowsStartup(enable);
}

std::unique_ptr<StartupRegistration> StartupRegistration::createDefault() {
    return std::make_unique<WindowsStartupRegistration>();
}

} // namespace lumadrop
