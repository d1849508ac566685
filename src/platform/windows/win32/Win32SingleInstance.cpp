#include "Win32SingleInstance.h"

#include <windows.h>

namespace lumadrop::win32 {

Win32SingleInstance::Win32SingleInstance(std::wstring_view name) {
    const std::wstring mutexName(name);
    _handle = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    // Read at once: any later call may overwrite the last error.
    const DWORD error = GetLastError();
    if (_handle == nullptr) {
        _status = Status::Failed;
    } else if (error == ERROR_ALREADY_EXISTS) {
        _status = Status::AlreadyRunning;
    } else {
        _status = Status::First;
    }
}

Win32SingleInstance::~Win32SingleInstance() {
    if (_handle != nullptr) {
        CloseHandle(_handle);
    }
}

} // namespace lumadrop::win32
