#pragma once

#include "receive/WinLocalServerService.h"

namespace lumadrop {

// Readies an accepted transfer that carries folders before its first file: each top-level folder gets its
// place (merged into one of the same name, or a new one beside it), every folder of the tree is created, and
// the files that are already there with the same path, size and SHA-256 are found, so that the sender can
// leave them out. Hashing those runs on a worker. Until it is done, the sender's poll reads "checking".
class TreeArrival {
public:
    static void prepare(WinLocalServerService& server, const IncomingRequestPtr& request,
                        const WinLocalServerService::SessionPtr& session);

    // What the worker looks at: a file of the tree whose place already holds an entry.
    struct Candidate {
        int index = 0;
        QString directory; // below the save folder
        QString name;
        qint64 size = 0;
        QString sha256;
    };
    // The candidates whose place holds a plain file of that size and digest. Runs off the event loop: it walks
    // the tree from the save folder with handles of its own and never follows a link.
    static QList<int> findPresent(const std::shared_ptr<FolderHandle>& saveFolder, const QList<Candidate>& candidates);
};

} // namespace lumadrop
