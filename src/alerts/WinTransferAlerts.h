#pragma once

#include "platform/DesktopNotifications.h"
#include "receive/WinReceiveState.h"
#include "send/WinSendBatchState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumadrop {

class AlertWindow;
class AppLocalizations;
class NotificationService;
class TaskbarProgress;
class WinReceiveNotifier;
class WinSendBatchNotifier;

// Turns transfer state changes into desktop feedback while the user looks elsewhere: a toast for an
// incoming request (answered from its buttons, closed as soon as the request is answered anywhere), toasts
// for the end of a receive and of a send batch, and the taskbar progress. The holders, the gate and the
// platform pieces must outlive it. Nothing here changes transfer state except the toasts' buttons.
class WinTransferAlerts : public QObject {
    Q_OBJECT
public:
    // Shows a received item (its savedPath) in the file manager.
    using OpenLocation = std::function<void(const QString& savedPath)>;

    // Changes closer than this do not move the taskbar indicator again.
    static constexpr double kTaskbarStep = 0.01;
    // The taskbar value for a batch that runs but transfers nothing yet.
    static constexpr double kTaskbarBusy = 2.0;
    static constexpr double kTaskbarNone = -1.0;

    WinTransferAlerts(WinReceiveNotifier& receive, WinSendBatchNotifier& send, const NotificationService& gate,
                      DesktopNotifications& toasts, TaskbarProgress& taskbar, AlertWindow& window,
                      OpenLocation openLocation, QObject* parent = nullptr);
    ~WinTransferAlerts() override;

    // Called on every change of the incoming state; previous is none for the first value.
    void onReceiveChanged(const std::optional<WinReceiveState>& previous, const WinReceiveState& next);
    void onSendChanged(const std::optional<WinSendBatchState>& previous, const WinSendBatchState& next);
    // Closes the request toast and removes the taskbar progress.
    void dispose();

private:
    void _showRequest(const WinReceiveState& state);
    void _closeRequest();
    void _showReceiveResult(const std::optional<WinReceiveState>& previous, const WinReceiveState& next);
    void _showSendResult(const WinSendBatchState& state);
    void _updateTaskbar();
    void _setTaskbar(double value);
    // The gate and the window's place both allow a toast.
    bool _mayShow() const;
    DesktopNotifications::Handle _show(const DesktopToast& toast, std::function<void(int button)> onButton = {});
    void _onRequestActivated(DesktopNotifications::Handle handle, int index);
    const AppLocalizations& _l() const;

    WinReceiveNotifier& _receive;
    WinSendBatchNotifier& _send;
    const NotificationService& _gate;
    DesktopNotifications& _toasts;
    TaskbarProgress& _taskbar;
    AlertWindow& _window;
    OpenLocation _openLocation;
    // The states last told, which the taskbar combines (a receive change needs the send batch's too).
    WinReceiveState _receiveState;
    WinSendBatchState _sendState;
    std::optional<DesktopNotifications::Handle> _requestToast;
    std::optional<double> _lastTaskbarValue;
};

} // namespace lumadrop
