#pragma once

namespace lumadrop {

enum class ThemeMode { light, dark, system };

} // namespace lumadrop
