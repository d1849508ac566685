#pragma once

namespace lumadrop {

class AppServices;

// Makes the root's state holders and list models QML singletons of the module "Lumadrop.State" 1.0,
// each the very instance the root owns (named as its C++ class), together with the enumerations
// (WinReceivePhase.PendingRequest, …) and the record types. Call once, after the root's init()
// succeeded and before the first QML engine loads anything; the root must outlive every engine.
void registerAppStateTypes(AppServices& services);

} // namespace lumadrop
