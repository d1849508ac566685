#pragma once

#include "receive/ServerStartFailure.h"
#include "receive/WinReceiveState.h"
#include "ui/ReceivedLocationOpener.h"
#include "ui/ScreenTexts.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumadrop {

class GeneralPrefsNotifier;
class PreferencesStore;
class WinReceiveNotifier;

// The shell's page index and its long-lived reactions: a new request brings the transfer page forward,
// and a finished transfer may open what was received. Showing what was received is the shell's too, and
// a desktop that cannot show it ends in a notice. The start-up runs the server; the shell shows whether
// it runs, and once a start has been tried and failed, why this device cannot receive and a retry.
class ShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.shell")
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)
    Q_PROPERTY(bool cantReceive READ cantReceive NOTIFY receiveAvailabilityChanged)
    Q_PROPERTY(QString cantReceiveTitle READ cantReceiveTitle NOTIFY receiveAvailabilityChanged)
    Q_PROPERTY(QString cantReceiveReason READ cantReceiveReason NOTIFY receiveAvailabilityChanged)
    Q_PROPERTY(QString retryReceivingLabel READ retryReceivingLabel NOTIFY receiveAvailabilityChanged)

public:
    static constexpr int kNoticeMs = 4000;

    // Any of them may be null (a window without services): then nothing follows the transfers.
    ShellController(WinReceiveNotifier* receive, GeneralPrefsNotifier* general, const PreferencesStore* preferences,
                    ScreenTexts texts = {}, QObject* parent = nullptr);
    ~ShellController() override;

    // The page a newly built shell opens on: 0 transfer, 1 settings (larger values are settings).
    Q_INVOKABLE void enter(int index);
    int pageIndex() const { return _pageIndex; }
    bool serverRunning() const { return _serverRunning; }
    // What the last start or recovery of the server left: running, or the reason it is not.
    void setServerState(bool running, const std::optional<ServerStartFailure>& failure);
    // A start was tried and the server does not run: nothing can be received.
    bool cantReceive() const { return _serverTried && !_serverRunning; }
    QString cantReceiveTitle() const;
    QString cantReceiveReason() const;
    QString retryReceivingLabel() const;
    // Asks the server to start again; the answer arrives through setServerState.
    Q_INVOKABLE void retryReceiving();
    void setRetryReceiving(std::function<void()> retry) { _retryReceiving = std::move(retry); }

    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void backToTransfer();
    // Escape on the settings page goes back, unless a field is being typed in or a dialog is open.
    Q_INVOKABLE bool escapePressed(bool inTextInput, bool dialogOpen);
    // The same for a key press reaching the shell, with the window's focused item.
    Q_INVOKABLE bool handleEscape(QQuickItem* focused, bool dialogOpen = false);
    // The item is a text field or lies inside one.
    static bool isInTextInput(const QQuickItem* item);
    Q_INVOKABLE void openReceivedLocation(const QString& path);
    // "Show in folder" of the last transfer received: its file selected, or why not.
    Q_INVOKABLE void showReceivedItem();

    // After the alerts have seen it.
    void onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next);

    // The file manager and opener that show received items; the system's by default.
    void setDesktop(ReceivedLocationOpener::Desktop desktop) { _desktop = std::move(desktop); }

Q_SIGNALS:
    void pageIndexChanged();
    void serverRunningChanged();
    void receiveAvailabilityChanged();
    // tone: "info" or "error".
    void notice(const QString& message, const QString& tone, int durationMs);

private:
    void _setPage(int index);

    GeneralPrefsNotifier* _general;
    const PreferencesStore* _preferences;
    ScreenTexts _textSource;
    // The incoming transfer as last announced: "Show in folder" shows what it saved.
    WinReceiveState _incoming;
    ReceivedLocationOpener::Desktop _desktop = ReceivedLocationOpener::systemDesktop();
    int _pageIndex = 0;
    bool _serverRunning = false;
    bool _serverTried = false;
    std::optional<ServerStartFailure> _serverFailure;
    std::function<void()> _retryReceiving;
};

} // namespace lumadrop
