/*
 * Makes changed copies of the general settings and turns the text of the warning threshold into
 * bytes.
 */
#include "settings/GeneralPrefs.h"

#include <array>
#include <utility>

namespace lumadrop {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGiB = 1024 * kMiB;
constexpr qint64 kNoWarning = -1;

// The thresholds the settings screen offers ("Off" is the absence of one).
constexpr std::array<std::pair<const char*, qint64>, 4> kWarningThresholds{{
    {"100 MB", 100 * kMiB},
    {"500 MB", 500 * kMiB},
    {"1 GB", 1 * kGiB},
    {"5 GB", 5 * kGiB},
}};

} // namespace

GeneralPrefs GeneralPrefs::copyWith(const Changes& changes) const {
    GeneralPrefs next = *this;
    // Tests whether the optional is set, not what it holds, so {.closeToTray = false} does replace
    // its field.
    if (changes.fileSizeWarning)
        next.fileSizeWarning = *changes.fileSizeWarning;
    if (changes.launchAtStartup)
        next.launchAtStartup = *changes.launchAtStartup;
    if (changes.openOnComplete)
        next.openOnComplete = *changes.openOnComplete;
    if (changes.closeToTray)
        next.closeToTray = *changes.closeToTray;
    return next;
}

// The text must match exactly: "1 GB" gives 1 * 1024 * 1024 * 1024 = 1073741824, while "1GB" or "1
// gb" gives -1, just like "Off".
qint64 GeneralPrefs::warningBytesFor(const QString& threshold) {
    for (const auto& [text, bytes] : kWarningThresholds) {
        if (threshold == QLatin1String(text))
            return bytes;
    }
    return kNoWarning;
}

} // namespace lumadrop
