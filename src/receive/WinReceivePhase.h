#pragma once

namespace lumadrop {

enum class WinReceivePhase { idle, pendingRequest, receiving, done };

} // namespace lumadrop
