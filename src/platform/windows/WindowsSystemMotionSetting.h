#pragma once

#include "platform/SystemMotionSetting.h"

namespace lumadrop {

// "Show animations in Windows", read through SystemParametersInfoW.
class WindowsSystemMotionSetting : public SystemMotionSetting {
public:
    void queryAnimationsDisabled(std::function<void(bool disabled)> done) override;
};

} // namespace lumadrop
