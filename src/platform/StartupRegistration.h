#pragma once

#include <memory>
#include <optional>

namespace lumadrop {

// Starting the running executable with "--startup" when the user logs in.
class StartupRegistration {
public:
    virtual ~StartupRegistration() = default;

    // Registers (true) or removes (false) the start at login; removing a registration that is already
    // gone succeeds. False when the system refused the change.
    virtual bool setEnabled(bool enable) = 0;
    // Whether the system holds a registration now (the user may have removed it behind our back); none
    // where that cannot be read.
    virtual std::optional<bool> isEnabled() const { return std::nullopt; }

    // The implementation of the platform this build targets.
    static std::unique_ptr<StartupRegistration> createDefault();
};

} // namespace lumadrop
