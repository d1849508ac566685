#pragma once

#include "protocol/ManifestPages.h"
#include "protocol/TransferFileInfo.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumadrop {

// One admitted transfer request, waiting for (or holding) the user's decision.
class WinIncomingTransferRequest {
public:
    enum class Decision { Undecided, Accepted, Declined };

    QString transferId;
    QString senderName;
    int senderColor = 0;
    QList<TransferFileInfo> files;
    QString senderAddress;
    QString senderFingerprint;
    std::optional<QString> transferKind;
    qint64 receivedAtMs = 0; // UTC
    // Extensions the request used that this receiver speaks; its answers name them back.
    QStringList features;
    // The request carries folders: files of the tree carry paths, and folders lists the tree's folders.
    bool tree = false;
    QStringList folders;
    // Where a top-level folder that already exists here goes: into it (files already there with the same
    // content are not sent again) or beside it under a new name. Chosen before accepting.
    bool intoExisting = true;
    // Set once the accepted tree is ready for its files: which of them are already there.
    bool prepared = false;
    QList<int> present;
    // A tree longer than one request: the rest of the manifest, which arrives once accepted; null otherwise.
    std::shared_ptr<ManifestPages> pages;

    // What the request announces in all (a paged tree's whole, not only its first page).
    qint64 fileCount() const { return pages ? pages->files : files.size(); }
    Decision decision() const { return _decision; }
    qint64 totalSize() const;

    void accept();
    void decline();
    // Declines even an accepted request: the server could not open its session.
    void declineForCapacity() { _decision = Decision::Declined; }

private:
    Decision _decision = Decision::Undecided;
};

using IncomingRequestPtr = std::shared_ptr<WinIncomingTransferRequest>;

} // namespace lumadrop
