#pragma once

#include "core/FileSystemError.h"
#include "core/Json.h"
#include "core/Result.h"
#include "protocol/LocalTransferManifestResult.h"
#include "protocol/TreePathRules.h"

#include <QByteArray>
#include <QStringList>

namespace lumadrop {

class LocalTransferPolicy {
public:
    // value is the decoded "files" member of a transfer request, of any JSON type.
    static LocalTransferManifestResult validateManifest(const Json& value);
    // The manifest of a request that carries folders: "files" may then hold files of the tree, each with its
    // relative "path", and "folders" the tree's folders (empty ones included). Loose files follow the rules
    // above; tree paths follow TreePathRules, and the count may exceed one flat manifest's.
    static LocalTransferManifestResult validateTreeManifest(const Json& files, const Json& folders,
                                                            QStringList* folderPaths);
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
    // tree: null for a flat manifest, where every file is known by its name alone.
    static LocalTransferManifestResult _validateFiles(const Json& value, int maxFiles, TreePathRules::Tree* tree);
};

} // namespace lumadrop
