#pragma once

#include <QStringList>

namespace lumadrop {

// What a copy of the app can do beyond the base protocol, announced in discovery datagrams ("features") and
// peer links ("e"). A sender uses an extension only when both ends announce it; with any other peer it
// speaks the base protocol unchanged. A peer that does not know the member ignores it.
class PeerFeatures {
public:
    // Bounds on what a peer's list may hold: the names are short words, and a hostile list stays small.
    static constexpr qsizetype kMaxFeatures = 16;
    static constexpr qsizetype kMaxNameLength = 32;

    // Folders arrive as folders (docs/protocol-folders.md).
    static constexpr const char* kFolders = "folders";

    // This copy's own list.
    static QStringList ours();
    static bool speaks(const char* name);

    // A peer's list as it is kept: well-formed names only (lower-case letters, digits and "-"), each once,
    // in the peer's order, at most kMaxFeatures of them; anything else is dropped, never refused.
    static QStringList read(const QStringList& announced);

    // Whether a name is one a list may hold.
    static bool isWellFormed(const QString& name);
};

} // namespace lumadrop
