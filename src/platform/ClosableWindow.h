#pragma once

#include <functional>

namespace lumadrop {

// The main window as the tray sees it: its close requests, and hiding it without ending the app.
class ClosableWindow {
public:
    virtual ~ClosableWindow() = default;

    // While set, a close request leaves the window as it is and only tells the listener; otherwise the
    // window closes as usual after telling it.
    virtual void setPreventClose(bool prevent) = 0;
    // Runs for each close request, from the title bar or from the system.
    virtual void onCloseRequested(std::function<void()> listener) = 0;
    virtual void hide() = 0;
};

} // namespace lumadrop
