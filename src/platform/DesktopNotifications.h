#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumadrop {

// One desktop notification: a title, a body and up to two buttons.
struct DesktopToast {
    QString title;
    QString body;
    QStringList buttons;

    bool operator==(const DesktopToast&) const = default;
};

// The desktop's notification facility. Best effort: nothing here reports a failure, a toast that cannot
// be shown is simply not seen.
class DesktopNotifications {
public:
    // kBody: the user clicked the toast itself; 0, 1: the button at that index.
    static constexpr int kBody = -1;
    using Handle = quint64;
    using Activated = std::function<void(int index)>;

    virtual ~DesktopNotifications() = default;

    // Returns at once with a handle that close() takes even while the toast is still on its way to the
    // desktop. activated runs on the event loop, at most once, never after close() or the toast's end.
    virtual Handle show(const DesktopToast& toast, Activated activated) = 0;
    // Unknown or ended handles are ignored.
    virtual void close(Handle handle) = 0;

    // The implementation of the platform this build targets (a desktop session's).
    static std::unique_ptr<DesktopNotifications> createDefault();
};

} // namespace lumadrop
