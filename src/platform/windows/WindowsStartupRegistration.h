#pragma once

#include "platform/StartupRegistration.h"

namespace lumadrop {

// The "Lumadrop" value of the current user's Run key, written by reg.exe.
class WindowsStartupRegistration : public StartupRegistration {
public:
    bool setEnabled(bool enable) override;
};

} // namespace lumadrop
