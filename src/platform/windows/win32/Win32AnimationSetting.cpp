/*
 * Asks user32.dll, loaded at run time, whether client-area animations are on. The library, the
 * function and the query must all succeed before the answer can be true.
 */
#include "Win32AnimationSetting.h"

#include <windows.h>

namespace lumadrop::win32 {

namespace {

constexpr UINT kGetClientAreaAnimation = 0x1042;

using SystemParametersInfoFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT);

} // namespace

bool windowsAnimationsDisabled() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) {
        return false;
    }
    // GetProcAddress hands back a generic FARPROC; going through void* keeps -Wcast-function-type quiet.
    const auto query = reinterpret_cast<SystemParametersInfoFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SystemParametersInfoW")));
    bool disabled = false;
    if (query != nullptr) {
        INT32 animationsOn = 0;
        // A nonzero return means the query worked; only then is animationsOn meaningful, and 0
        // gives true.
        if (query(kGetClientAreaAnimation, 0, &animationsOn, 0) != 0) {
            disabled = animationsOn == 0;
        }
    }
    // Comes after the last use of the function pointer, which is valid only while the library
    // stays loaded.
    FreeLibrary(user32);
    return disabled;
}

} // namespace lumadrop::win32
