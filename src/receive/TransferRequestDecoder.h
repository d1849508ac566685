#pragma once

#include "core/Json.h"
#include "core/Result.h"
#include "protocol/ManifestPages.h"
#include "protocol/TransferFileInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumadrop {

// The request decoding of POST /transfer/request as pure functions. Every refusal is a 400 answer
// whose error code is the Error's code. Decoding comes in two steps because the proof is verified
// between them: a body that is no JSON object never spends a nonce, a misshapen member does.
class TransferRequestDecoder {
public:
    struct Envelope {
        Json request;              // the object without its member "auth"
        std::optional<Json> proof; // "auth" when it is an object
    };
    struct Fields {
        QString senderName; // sanitised
        int senderColor = 0;
        QList<TransferFileInfo> files;
        std::optional<QString> transferKind;
        // Extensions the request uses that this receiver speaks: the answer names them back.
        QStringList features;
        // The request carries folders: tree paths in "files" and the tree's folders here.
        bool tree = false;
        QStringList folders;
        // A tree longer than one request: the rest of its manifest, still to come (null when none).
        std::shared_ptr<ManifestPages> pages;
    };

    static Result<Envelope> envelope(QByteArrayView body);
    static Result<Fields> fields(const Json& request);
    static QString sanitizeSenderName(const QString& name);
};

} // namespace lumadrop
