#pragma once

#include <QObject>

namespace lumadrop {

class ShellController;
class WinDiscoveryService;
class WinLocalServerService;

// Keeps the device honest about receiving: discovery announces it only while the transfer server runs
// (it goes on listening, so sending to others still works), and once a start has been asked for, the
// shell shows whether the server runs or why not. The shell's retry asks the server to start again.
class ReceiveAvailability : public QObject {
    Q_OBJECT
public:
    ReceiveAvailability(WinLocalServerService& server, WinDiscoveryService& discovery, ShellController& shell,
                        QObject* parent = nullptr);
    ~ReceiveAvailability() override;

private:
    void _sync();

    WinLocalServerService& _server;
    WinDiscoveryService& _discovery;
    ShellController& _shell;
};

} // namespace lumadrop
