// The body of POST /transfer/request: the capped body reader, the envelope (JSON object, "auth" taken
// out) and the typed fields with the manifest.
#include "FuzzCheck.h"

#include "protocol/RequestBodyReader.h"
#include "receive/TransferRequestDecoder.h"

using namespace lumadrop;

namespace {

// Takes the input through the body reader, the envelope and the typed fields, each stage working
// on the result of the one before; a refusal at any stage ends the run normally. The fields are
// then written back as a request and decoded again. Both decodings are compared by content, or by
// error when both were refused, so a rewritten request that is refused also breaks the invariant.
bool sameFields(const Result<TransferRequestDecoder::Fields>& a, const Result<TransferRequestDecoder::Fields>& b) {
    if (a.ok() != b.ok())
        return false;
    if (!a.ok())
        return a.error() == b.error();
    // Pages are compared by content, not by pointer. Both null counts as equal and one null as
    // different; the second half dereferences b's pages only after the first half has shown that
    // both are present.
    const bool samePages = (a->pages == nullptr) == (b->pages == nullptr) &&
                           (!a->pages || (a->pages->count == b->pages->count && a->pages->files == b->pages->files &&
                                          a->pages->folders == b->pages->folders &&
                                          a->pages->bytes == b->pages->bytes && a->pages->sha256 == b->pages->sha256));
    return a->senderName == b->senderName && a->senderColor == b->senderColor && a->files == b->files &&
           a->transferKind == b->transferKind && a->tree == b->tree && a->folders == b->folders &&
           a->features == b->features && samePages;
}

// The request a sender would write from what the receiver read.
Json rewrite(const TransferRequestDecoder::Fields& fields) {
    Json request = Json::object();
    request["senderName"] = fields.senderName.toStdString();
    request["senderColor"] = fields.senderColor;
    Json files = Json::array();
    for (const TransferFileInfo& file : fields.files)
        files.push_back(file.toJson());
    request["files"] = std::move(files);
    // An absent kind is left out rather than written as null, so that it can read back as absent.
    if (fields.transferKind)
        request["transferKind"] = fields.transferKind->toStdString();
    // The tree flag has no member of its own here: the "folders" feature and the folder list stand
    // for it, and the list is written even when it is empty.
    if (fields.tree) {
        request["features"] = Json::array({"folders"});
        Json folders = Json::array();
        for (const QString& folder : fields.folders)
            folders.push_back(folder.toStdString());
        request["folders"] = std::move(folders);
    }
    // Count, totals and digest are written together or not at all, as they come from one pages
    // object.
    if (fields.pages) {
        request["pages"] = fields.pages->count;
        request["total"] =
            Json{{"files", fields.pages->files}, {"folders", fields.pages->folders}, {"bytes", fields.pages->bytes}};
        request["pagesSha256"] = fields.pages->sha256.toStdString();
    }
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    // Arrives in two pieces, with a header that tells the truth.
    RequestBodyReader reader(input.size());
    // The declared length alone can be refused, before any byte is offered.
    if (reader.refused())
        return 0;
    // Rounds down, so an odd size leaves the larger piece for last: 5 bytes arrive as 2 and 3. A
    // single byte arrives as 0 and 1, which also gives the reader an empty piece.
    const qsizetype half = input.size() / 2;
    if (!reader.append(input.constData(), half) || !reader.append(input.constData() + half, input.size() - half))
        return 0;
    const Result<QByteArray> body = reader.finish();
    // Asks the same reader again, so finishing must not use up or change the state its answer
    // rests on.
    fuzz::check(body.ok() == (reader.finish().ok()), "finishing twice gives the same answer");
    if (!body)
        return 0;
    fuzz::check(*body == input, "the reader keeps the body's bytes");

    const Result<TransferRequestDecoder::Envelope> envelope = TransferRequestDecoder::envelope(*body);
    const Result<TransferRequestDecoder::Envelope> again = TransferRequestDecoder::envelope(*body);
    fuzz::check(envelope.ok() == again.ok(), "the envelope is deterministic");
    if (!envelope) {
        fuzz::check(envelope.error() == again.error(), "the envelope's refusal is deterministic");
        return 0;
    }
    fuzz::check(envelope->request == again->request && envelope->proof == again->proof,
                "the envelope is deterministic");
    fuzz::check(!envelope->request.contains("auth"), "the request keeps no proof");

    const Result<TransferRequestDecoder::Fields> fields = TransferRequestDecoder::fields(envelope->request);
    fuzz::check(sameFields(fields, TransferRequestDecoder::fields(envelope->request)), "fields are deterministic");
    if (!fields)
        return 0;
    for (const TransferFileInfo& file : fields->files)
        fuzz::check(file.size >= 0 && !file.name.isEmpty(), "a manifest entry has a name and a size");
    fuzz::check(fields->senderColor >= 0 && fields->senderColor <= 3, "the colour is clamped");
    // The rewritten request holds decoded values, so what decoding dropped or clamped is not
    // expected back; the decoder has to accept its own result and leave it unchanged.
    fuzz::check(sameFields(TransferRequestDecoder::fields(rewrite(*fields)), fields),
                "a request written from the fields reads back the same");
    return 0;
}
