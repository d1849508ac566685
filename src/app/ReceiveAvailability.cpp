/*
 * Passes the transfer server's state on to discovery and the shell. The constructor and both
 * server signals run the same _sync, which reads the state afresh instead of relying on what a
 * signal carried.
 */
#include "app/ReceiveAvailability.h"

#include "discovery/WinDiscoveryService.h"
#include "receive/WinLocalServerService.h"
#include "ui/ShellController.h"

#include <QPointer>

namespace lumadrop {

ReceiveAvailability::ReceiveAvailability(WinLocalServerService& server, WinDiscoveryService& discovery,
                                         ShellController& shell, QObject* parent)
    : QObject(parent)
    , _server(server)
    , _discovery(discovery)
    , _shell(shell) {
    connect(&_server, &WinLocalServerService::runningChanged, this, &ReceiveAvailability::_sync);
    connect(&_server, &WinLocalServerService::startFailed, this, &ReceiveAvailability::_sync);
    // The shell keeps the callback, so a retry after the server is gone has to find a null
    // pointer.
    QPointer<WinLocalServerService> target(&_server);
    _shell.setRetryReceiving([target] {
        if (target)
            target->recoverAvailability();
    });
    // Covers a server that was already running before the connections were made.
    _sync();
}

// The shell has to outlive this object, because it is called here.
ReceiveAvailability::~ReceiveAvailability() { _shell.setRetryReceiving({}); }

void ReceiveAvailability::_sync() {
    _discovery.setAnnouncing(_server.isRunning());
    // Before the first start (and after the last stop) there is nothing to report.
    if (_server.isWanted())
        _shell.setServerState(_server.isRunning(), _server.startFailure());
}

} // namespace lumadrop
