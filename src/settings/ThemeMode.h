#pragma once

#include <QObject>

namespace lumadrop {

// A namespace of its own per enumeration: moc allows one meta-object per namespace.
namespace ThemeModeEnum {
Q_NAMESPACE
enum class ThemeMode { Light, Dark, System };
Q_ENUM_NS(ThemeMode)
} // namespace ThemeModeEnum
using ThemeModeEnum::ThemeMode;

} // namespace lumadrop
