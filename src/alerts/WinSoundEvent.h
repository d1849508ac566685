#pragma once

namespace lumadrop {

// The transfer events that have a sound.
enum class WinSoundEvent { Incoming, Complete };

} // namespace lumadrop
