#include "TestHarness.h"
#include "Win32ResumeWindow.h"

#include <windows.h>

using namespace lumadrop;
using namespace lumadrop::win32;

namespace {

// The power broadcasts of one sleep and wake, and whether each counts as the wake.
struct Broadcast {
    WPARAM event;
    bool wake;
};
constexpr Broadcast kNight[] = {
    {PBT_APMSUSPEND, false},
    {PBT_APMRESUMEAUTOMATIC, true},
    {PBT_APMRESUMESUSPEND, false}, // follows the automatic resume when a user is present: not a second wake
    {PBT_APMPOWERSTATUSCHANGE, false},
};

void onlyTheAutomaticResumeIsAWake() {
    for (const Broadcast& broadcast : kNight) {
        CHECK_EQ(winIsWakeBroadcast(WM_POWERBROADCAST, broadcast.event), broadcast.wake);
        CHECK_EQ(winIsWakeBroadcast(WM_USER, broadcast.event), false);
    }
}

// Needs a display driver: headless wine makes no top-level windows (message-only ones never get the
// broadcast). Under Windows, or wine with a display, the whole route is checked.
void theWindowReportsEachWakeOnce() {
    int wakes = 0;
    HWND window = nullptr;
    {
        Win32ResumeWindow watcher([&wakes] { ++wakes; });
        window = watcher.handle();
        if (window == nullptr) {
            std::printf("NOTE theWindowReportsEachWakeOnce: no top-level window here (no display driver), "
                        "only the broadcast rule was checked\n");
            return;
        }
        CHECK(!IsWindowVisible(window));
        CHECK_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()); // top-level, not message-only
        int expected = 0;
        for (const Broadcast& broadcast : kNight) {
            CHECK_EQ(SendMessageW(window, WM_POWERBROADCAST, broadcast.event, 0), LRESULT{TRUE});
            expected += broadcast.wake ? 1 : 0;
            CHECK_EQ(wakes, expected);
        }
    }
    CHECK(!IsWindow(window));
}

} // namespace

int main() {
    return test::runAll({
        {"onlyTheAutomaticResumeIsAWake", onlyTheAutomaticResumeIsAWake},
        {"theWindowReportsEachWakeOnce", theWindowReportsEachWakeOnce},
    });
}
