#pragma once

namespace lumadrop {

// How an update check ended.
enum class WinUpdateCheckResult { upToDate, updateFound, error };

} // namespace lumadrop
