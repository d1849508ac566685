/*
 * Places the host window, finds and raises one that already exists, and reads the user's light or
 * dark choice.
 */
#include "Win32HostWindow.h"

#include <windows.h>

namespace lumadrop::win32 {

Win32Placement winCentredPlacement(int workLeft, int workTop, int workWidth, int workHeight, unsigned dpi) {
    // At 144 dpi the size is 1710 x 1080; a 2560 x 1400 work area at 0,0 then puts it at 425,160.
    const int width = static_cast<int>(static_cast<double>(kHostWindowWidth) * dpi / 96.0);
    const int height = static_cast<int>(static_cast<double>(kHostWindowHeight) * dpi / 96.0);
    return {workLeft + (workWidth - width) / 2, workTop + (workHeight - height) / 2, width, height};
}

HWND__* winFindHostWindow() { return FindWindowW(kHostWindowClass, kHostWindowTitle); }

void winBringForward(HWND__* window) {
    if (window == nullptr)
        return;
    // SW_RESTORE would also shrink a maximised window, so it is used only for a minimised one.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

std::optional<bool> winAppsUseDarkTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // A missing value and one that is not a DWORD both fail here and give nullopt.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

} // namespace lumadrop::win32
