#include "TestHarness.h"
#include "Win32AnimationSetting.h"

#include <windows.h>

#include <type_traits>

using namespace lumadrop;
using namespace lumadrop::win32;

namespace {

// The value depends on the desktop the test runs on; what must hold is that the query answers, answers
// the same twice, and agrees with a direct call.
void answersLikeTheSystemSetting() {
    static_assert(std::is_same_v<decltype(windowsAnimationsDisabled()), bool>);
    const bool first = windowsAnimationsDisabled();
    CHECK_EQ(windowsAnimationsDisabled(), first);

    BOOL animationsOn = FALSE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animationsOn, 0)) {
        CHECK_EQ(first, animationsOn == FALSE);
    } else {
        CHECK_EQ(first, false);
    }
}

} // namespace

int main() {
    return test::runAll({
        {"answersLikeTheSystemSetting", answersLikeTheSystemSetting},
    });
}
