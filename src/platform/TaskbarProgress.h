#pragma once

#include <memory>

namespace lumadrop {

// The progress indicator on the app's taskbar or dock entry. Best effort: failures are not reported.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;

    // Below 0: no indicator; 0 to 1: that fraction; above 1: busy with no known fraction.
    virtual void setProgress(double value) = 0;

    // The implementation of the platform this build targets (a desktop session's).
    static std::unique_ptr<TaskbarProgress> createDefault();
};

} // namespace lumadrop
