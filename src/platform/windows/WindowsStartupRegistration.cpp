#include "platform/windows/WindowsStartupRegistration.h"

#include "platform/windows/win32/WinStartupRegistration.h"

namespace lumadrop {

bool WindowsStartupRegistration::setEnabled(bool enable) { return WinStartupRegistration::setWindowsStartup(enable); }

std::unique_ptr<StartupRegistration> StartupRegistration::createDefault() {
    return std::make_unique<WindowsStartupRegistration>();
}

} // namespace lumadrop
