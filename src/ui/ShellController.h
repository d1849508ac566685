#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lumadrop {

class GeneralPrefsNotifier;
class PreferencesStore;
class WinReceiveNotifier;
class WinReceiveState;

// The shell's page index and its long-lived reactions: a new request brings the transfer page forward,
// and a finished transfer may open what was received. The start-up runs the server; the shell shows
// whether it runs.
class ShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.shell")
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)

public:
    // Any of them may be null (a window without services): then nothing follows the transfers.
    ShellController(WinReceiveNotifier* receive, GeneralPrefsNotifier* general, const PreferencesStore* preferences,
                    QObject* parent = nullptr);
    ~ShellController() override;

    // The page a newly built shell opens on: 0 transfer, 1 settings (larger values are settings).
    Q_INVOKABLE void enter(int index);
    int pageIndex() const { return _pageIndex; }
    bool serverRunning() const { return _serverRunning; }
    void setServerRunning(bool running);

    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void backToTransfer();
    // Escape on the settings page goes back, unless a field is being typed in or a dialog is open.
    Q_INVOKABLE bool escapePressed(bool inTextInput, bool dialogOpen);
    // The same for a key press reaching the shell, with the window's focused item.
    Q_INVOKABLE bool handleEscape(QQuickItem* focused, bool dialogOpen = false);
    // The item is a text field or lies inside one.
    static bool isInTextInput(const QQuickItem* item);
    Q_INVOKABLE void openReceivedLocation(const QString& path);

    // After the alerts have seen it.
    void onReceiveChanged(const WinReceiveState& previous, const WinReceiveState& next);

    // What opens the received location; the default opens it on the desktop.
    void setOpener(std::function<void(const QString& path)> opener) { _opener = std::move(opener); }

Q_SIGNALS:
    void pageIndexChanged();
    void serverRunningChanged();

private:
    void _setPage(int index);

    GeneralPrefsNotifier* _general;
    const PreferencesStore* _preferences;
    int _pageIndex = 0;
    bool _serverRunning = false;
    std::function<void(const QString&)> _opener;
};

} // namespace lumadrop
