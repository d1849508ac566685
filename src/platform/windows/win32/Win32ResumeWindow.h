#pragma once

#include <functional>

struct HWND__;

namespace lumadrop::win32 {

inline constexpr wchar_t kResumeWindowClass[] = L"LUMADROP_RESUME_WATCH";

// True for the one broadcast that means "the machine has woken": WM_POWERBROADCAST with
// PBT_APMRESUMEAUTOMATIC.
bool winIsWakeBroadcast(unsigned message, unsigned long long event);

// A hidden top-level window that hears the system's power broadcasts and calls back once per wake
// (PBT_APMRESUMEAUTOMATIC, sent on every resume whether or not a user is at the machine; the
// PBT_APMRESUMESUSPEND that may follow it is not reported again). WM_POWERBROADCAST reaches top-level
// windows only, hidden ones included, never message-only windows. Messages arrive through the creating
// thread's message loop, so the callback runs on that thread.
class Win32ResumeWindow {
public:
    explicit Win32ResumeWindow(std::function<void()> onResumed);
    ~Win32ResumeWindow();
    Win32ResumeWindow(const Win32ResumeWindow&) = delete;
    Win32ResumeWindow& operator=(const Win32ResumeWindow&) = delete;

    // Null when the window could not be made: then no wake is ever reported.
    HWND__* handle() const { return _window; }

private:
    std::function<void()> _onResumed;
    HWND__* _window = nullptr;
};

} // namespace lumadrop::win32
