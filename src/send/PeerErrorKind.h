#pragma once

namespace lumadrop {

// What went wrong on the way to a peer, as far as the user's advice goes.
enum class PeerErrorKind {
    Refused,     // refused, reset or closed connection
    TimedOut,    // no connection, no answer, or an answer that stopped arriving in time
    Secure,      // TLS failed, or the peer showed another certificate than the announced one
    Unreachable, // no route to the peer's network
    Other,
};

} // namespace lumadrop
