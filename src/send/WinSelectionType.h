/*
 * The enum has its own namespace so that Qt's meta-object system can register it.
 */
#pragma once

#include <QObject>

namespace lumadrop {

namespace WinSelectionTypeEnum {
Q_NAMESPACE
enum class WinSelectionType { Files };
Q_ENUM_NS(WinSelectionType)
} // namespace WinSelectionTypeEnum
using WinSelectionTypeEnum::WinSelectionType;

} // namespace lumadrop
