#pragma once

namespace lumadrop::win32 {

// True when the user turned off window animations in Windows ("Show animations in Windows"). Any
// failure to ask reads as "not disabled".
bool windowsAnimationsDisabled();

} // namespace lumadrop::win32
