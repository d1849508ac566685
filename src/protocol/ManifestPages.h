#pragma once

#include "protocol/LocalTransferPolicy.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace lumadrop {

// A tree whose manifest is longer than one request: the request carries the first page and what the whole
// holds (files, folders, bytes, and the SHA-256 of the later pages' bodies), all signed; the later pages
// arrive once the transfer is accepted, one by one and in order, each checked against the pages before it.
// When the last one is in, the counts and the digest must be exactly the announced ones.
struct ManifestPages {
    // A page is at most one request body; this many hold the largest tree with room to spare.
    static constexpr int kMaxPages = 1000;

    int count = 1; // pages in all, the request's own included
    int next = 1;  // the page wanted next
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0;
    QByteArray sha256; // lower-case hex
    TreeManifest reader;
    QCryptographicHash digest{QCryptographicHash::Sha256};

    bool complete() const { return next >= count; }
    // All pages are in: are they what the request announced?
    bool matchesAnnounced() const {
        return reader.fileCount() == files && reader.folderCount() == folders && reader.totalBytes() == bytes &&
               digest.result().toHex() == sha256;
    }
};

} // namespace lumadrop
