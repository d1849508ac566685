#pragma once

#include <QString>
#include <QtGlobal>

namespace lumadrop {

// Why the transfer server's last start failed: what the transfer page tells the user.
struct ServerStartFailure {
    enum class Kind {
        PortInUse,   // another program listens on the port
        ListenError, // any other refusal to listen; systemText says which
        NoIdentity,  // no TLS identity to serve with
    };

    Kind kind = Kind::ListenError;
    quint16 port = 0;
    QString systemText;

    bool operator==(const ServerStartFailure&) const = default;
};

} // namespace lumadrop
