/*
 * Checks the window placement against worked figures and the dark theme query against the current
 * user's live registry value. The theme test overwrites and deletes that value before putting it
 * back, so its steps depend on their order.
 */
#include "Win32HostWindow.h"

#include <string>

#include "TestHarness.h"

#include <windows.h>

namespace lumadrop::win32 {
// Sits in the namespace of Win32Placement so that the harness finds it by argument-dependent
// lookup.
std::string describe(const Win32Placement& p) {
    return "{" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.width) + ", " +
           std::to_string(p.height) + "}";
}
} // namespace lumadrop::win32

using namespace lumadrop;
using namespace lumadrop::win32;

namespace {

// The arguments are the work area's left, top, width and height, then the DPI, where 96 is 100 %.
// The size at 96 is 1140 x 720. At 144 the width is 1710, so x is 2560 + (2880 - 1710) / 2 = 3145.
void placementScalesAndCentres() {
    // 100 %: centred in a 1920 x 1040 work area.
    CHECK_EQ(winCentredPlacement(0, 0, 1920, 1040, 96), (Win32Placement{390, 160, 1140, 720}));
    // 150 % on a second monitor whose work area leaves out the taskbar.
    CHECK_EQ(winCentredPlacement(2560, 0, 2880, 1560, 144), (Win32Placement{3145, 240, 1710, 1080}));
    // 125 % truncates the size; a work area smaller than the window gives negative offsets toward zero.
    CHECK_EQ(winCentredPlacement(0, 0, 1366, 728, 120), (Win32Placement{-29, -86, 1425, 900}));
}

void darkThemeFollowsTheRegistryValue() {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    HKEY handle = nullptr;
    // Opens the key or creates it, so the test also runs in a profile that lacks it.
    CHECK_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
             static_cast<LSTATUS>(ERROR_SUCCESS));
    DWORD original = 1;
    DWORD size = sizeof original;
    const bool hadValue = RegQueryValueExW(handle, L"AppsUseLightTheme", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&original), &size) == ERROR_SUCCESS;
    for (const DWORD value : {DWORD{0}, DWORD{1}}) {
        RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        CHECK_EQ(winAppsUseDarkTheme(), std::optional<bool>(value == 0));
    }
    // Without the value the query must answer nullopt and not fall back to a theme.
    RegDeleteValueW(handle, L"AppsUseLightTheme");
    CHECK_EQ(winAppsUseDarkTheme(), std::optional<bool>());
    // If there was no value at the start, the deletion above has already restored that state.
    if (hadValue)
        RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&original),
                       sizeof original);
    RegCloseKey(handle);
}

} // namespace

int main() {
    return test::runAll({
        {"placementScalesAndCentres", placementScalesAndCentres},
        {"darkThemeFollowsTheRegistryValue", darkThemeFollowsTheRegistryValue},
    });
}
