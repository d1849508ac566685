#pragma once

#include <QString>

namespace lumadrop {

// The main window's fixed sizes and where it goes: centred in the work area of the screen under the
// cursor. Plain arithmetic, shared by the Qt host and the Win32 host.
struct WindowGeometry {
    static constexpr int kWidth = 1140;
    static constexpr int kHeight = 720;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 600;
    static constexpr int kLogicalDpi = 96;
    static inline const QString kTitle = QStringLiteral("Lumadrop");

    struct Rect {
        int x, y, width, height;
        bool operator==(const Rect&) const = default;
    };

    // The window's rectangle in the work area's units: the logical size times dpi / 96 (truncated),
    // centred with halves truncated toward zero. Qt's work areas are logical already: dpi 96.
    static Rect centred(const Rect& workArea, int dpi = kLogicalDpi) {
        const int width = static_cast<int>(static_cast<double>(kWidth) * dpi / kLogicalDpi);
        const int height = static_cast<int>(static_cast<double>(kHeight) * dpi / kLogicalDpi);
        return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2, width, height};
    }
};

} // namespace lumadrop
