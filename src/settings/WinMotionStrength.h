#pragma once

#include "core/EnumNames.h"

#include <QObject>

namespace lumadrop {

// How strongly the interface moves, weakest first. Stored by its name.
namespace WinMotionStrengthEnum {
Q_NAMESPACE
enum class WinMotionStrength { Subtle, Balanced, Vivid };
Q_ENUM_NS(WinMotionStrength)
} // namespace WinMotionStrengthEnum
using WinMotionStrengthEnum::WinMotionStrength;

inline QString winMotionStrengthName(WinMotionStrength strength) { return EnumNames::wireName(strength); }

inline std::optional<WinMotionStrength> winMotionStrengthFromName(const QString& name) {
    return EnumNames::fromWireName<WinMotionStrength>(name);
}

} // namespace lumadrop
