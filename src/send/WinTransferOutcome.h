/*
 * Lists the five ways in which asking one device can end.
 */
#pragma once

namespace lumadrop {

enum class WinTransferOutcome { accepted, declined, timedOut, cancelled, error };

} // namespace lumadrop
