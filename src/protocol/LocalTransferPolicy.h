#pragma once

#include "core/FileSystemError.h"
#include "core/Json.h"
#include "core/Result.h"
#include "protocol/LocalTransferManifestResult.h"
#include "protocol/TreePathRules.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

namespace lumadrop {

class LocalTransferPolicy {
public:
    // value is the decoded "files" member of a transfer request, of any JSON type.
    static LocalTransferManifestResult validateManifest(const Json& value);
    static bool isPortableFileName(const QString& name);
    // Names of the receiver's own hidden files (part files, journals): no sender may use them.
    static bool isReceiverOwnName(const QString& name);

    // Free bytes needed to store `bytes` `multiplier` times; "invalid_argument" for negative input.
    static Result<qint64> requiredTransferStorageBytes(qint64 bytes, qint64 multiplier);
    static bool hasEnoughTransferStorage(qint64 availableBytes, qint64 bytes, qint64 multiplier);
    static bool isInsufficientStorageError(const FileSystemError& error);

    // Strict UTF-8: overlong forms, surrogates, code points above U+10FFFF and truncation are malformed.
    static bool isValidUtf8(QByteArrayView bytes);
    static std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

private:
    friend class TreeManifest;
    // tree: null for a flat manifest, where every file is known by its name alone. The names of loose files
    // seen so far and the running total carry over from call to call.
    static LocalTransferManifestResult _validateFiles(const Json& value, TreePathRules::Tree* tree,
                                                      QSet<QString>& seenLowerNames, qint64& total);
};

// The manifest of a tree, read one page at a time: each page is checked on its own and against every entry
// of the pages before it. Files of the tree carry a "path" (TreePathRules) and may outnumber one flat
// manifest; loose files follow the flat rules. What it keeps is a few hashes per entry, never the entries.
class TreeManifest {
public:
    // The first page is the request's own "files" and "folders" and must name a file; later pages may not.
    // The result holds this page's files and bytes.
    LocalTransferManifestResult addPage(const Json& files, const Json& folders, bool first, QStringList* folderPaths);
    qint64 fileCount() const { return _fileCount; }
    qint64 folderCount() const { return _folderCount; }
    qint64 totalBytes() const { return _totalBytes; }

private:
    TreePathRules::Tree _tree;
    QSet<QString> _seenLowerNames;
    qint64 _fileCount = 0;
    qint64 _folderCount = 0;
    qint64 _totalBytes = 0;
};

} // namespace lumadrop
