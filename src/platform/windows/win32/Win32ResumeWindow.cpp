/*
 * Turns the system's wake broadcast into a call of the stored function. The constructor registers
 * the window class, creates the window and leaves a pointer to the function in the window's user
 * data, where the window procedure looks it up.
 */
#include "Win32ResumeWindow.h"

#include <windows.h>

namespace lumadrop::win32 {

bool winIsWakeBroadcast(unsigned message, unsigned long long event) {
    return message == WM_POWERBROADCAST && event == PBT_APMRESUMEAUTOMATIC;
}

namespace {

LRESULT CALLBACK resumeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_POWERBROADCAST)
        return DefWindowProcW(window, message, wParam, lParam);
    if (winIsWakeBroadcast(message, wParam)) {
        const auto* onResumed =
            reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The user data is still null for messages that arrive while CreateWindowExW is running.
        if (onResumed != nullptr && *onResumed)
            (*onResumed)();
    }
    // Other power events are answered too, but without a callback.
    return TRUE;
}

bool registerClassOnce(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = resumeWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kResumeWindowClass;
    // The class outlives each window, so a second object in the same process finds it already
    // registered; that counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

Win32ResumeWindow::Win32ResumeWindow(std::function<void()> onResumed) : _onResumed(std::move(onResumed)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerClassOnce(instance))
        return;
    // Never shown; no parent, so that it counts as top-level and gets the broadcasts.
    _window =
        CreateWindowExW(0, kResumeWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    // The window keeps the address of the member, not a copy, so this object must not move while
    // the window exists.
    if (_window != nullptr)
        SetWindowLongPtrW(_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&_onResumed));
}

Win32ResumeWindow::~Win32ResumeWindow() {
    // Runs before the members are destroyed, so the window is gone before the function it points
    // to. Windows lets only the creating thread destroy a window.
    if (_window != nullptr)
        DestroyWindow(_window);
}

} // namespace lumadrop::win32
