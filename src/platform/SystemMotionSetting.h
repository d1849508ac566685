#pragma once

#include <functional>
#include <memory>

namespace lumadrop {

// Whether the user asked the operating system for reduced motion (animations turned off).
class SystemMotionSetting {
public:
    virtual ~SystemMotionSetting() = default;

    // Answers on the event loop, possibly before returning; false when the system does not say.
    // No answer arrives once this object is destroyed.
    virtual void queryAnimationsDisabled(std::function<void(bool disabled)> done) = 0;

    // The implementation of the platform this build targets.
    static std::unique_ptr<SystemMotionSetting> createDefault();
};

} // namespace lumadrop
