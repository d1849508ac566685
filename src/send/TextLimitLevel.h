/*
 * Holds the three levels that TextLimits::levelFor derives from a character count.
 */
#pragma once

namespace lumadrop {

enum class TextLimitLevel { normal, near, reached };

} // namespace lumadrop
