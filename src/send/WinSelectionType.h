#pragma once

namespace lumadrop {

enum class WinSelectionType { files };

} // namespace lumadrop
