#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lumadrop {

class AppContext;
class WinReceiveState;

// The shell's page index and its long-lived reactions: the server runs while the shell exists, a new
// request brings the transfer page forward, and a finished transfer may open what was received.
class WinShellController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY initialIndexChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)

public:
    explicit WinShellController(QObject* parent = nullptr);
    // context may be null (tests, or the container is not there): then nothing is started.
    explicit WinShellController(AppContext* context, QObject* parent = nullptr);
    ~WinShellController() override;

    int initialIndex() const { return _initialIndex; }
    void setInitialIndex(int index);
    int pageIndex() const { return _pageIndex; }
    bool serverRunning() const;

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

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void initialIndexChanged();
    void pageIndexChanged();
    void serverRunningChanged();

private:
    void _setPage(int index);

    AppContext* _context;
    int _initialIndex = 0;
    int _pageIndex = 0;
    bool _started = false;
    // The nearby list is watched once, from the first server start on, until the process ends.
    bool _watchingDevices = false;
    std::function<void(const QString&)> _opener;
};

} // namespace lumadrop
