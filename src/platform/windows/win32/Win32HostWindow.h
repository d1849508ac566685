#pragma once

#include <optional>

struct HWND__;

namespace lumadrop::win32 {

// The Win32 host's window pieces that need no Qt: how a second start finds the first window, where the
// window goes, and whether the title bar follows a dark desktop.
inline constexpr wchar_t kHostWindowClass[] = L"DESKTOP_HOST_WINDOW";
inline constexpr wchar_t kHostWindowTitle[] = L"Lumadrop";
inline constexpr int kHostWindowWidth = 1140;
inline constexpr int kHostWindowHeight = 720;

struct Win32Placement {
    int x, y, width, height;
    bool operator==(const Win32Placement&) const = default;
};

// The logical size scaled by dpi / 96 (truncated), centred in the work area (halves truncated toward zero).
Win32Placement winCentredPlacement(int workLeft, int workTop, int workWidth, int workHeight, unsigned dpi);

// The first instance's window (class and title as above), or null.
HWND__* winFindHostWindow();
// Shows it (restored when minimised) and brings it to the foreground.
void winBringForward(HWND__* window);

// "AppsUseLightTheme" under the user's Personalize key: true when it is 0 (dark), none when unreadable.
std::optional<bool> winAppsUseDarkTheme();

} // namespace lumadrop::win32
