/*
 * Turns the body of a transfer request into checked fields, or into the error code of the first
 * check that fails. envelope() parses the body and takes the proof out; fields() then reads the
 * remaining object, with the file list going through the page reader for a tree and through the
 * plain manifest check otherwise. A tree announced as several pages leaves with its half-filled
 * ManifestPages, so that later pages can continue from the same reader. The functions keep no
 * state between calls.
 */
#include "receive/TransferRequestDecoder.h"

#include "identity/PeerFeatures.h"
#include "protocol/LocalTransferPolicy.h"
#include "protocol/TransferLimits.h"
#include "receive/ServerLimits.h"

#include <algorithm>

namespace lumadrop {

namespace {

// Null passes like a missing member, so a caller still has to test is_string() before it reads the
// value.
bool isStringNullOrAbsent(const Json& object, const char* member) {
    const auto it = object.find(member);
    return it == object.end() || it->is_null() || it->is_string();
}

Error shapeError() { return Error{QStringLiteral("invalid_request_shape"), {}}; }

// Gives the member as a count from 0 to max, or nothing when it is missing, not an integer or out
// of range.
std::optional<qint64> countOf(const Json& object, const char* member, qint64 max) {
    const auto it = object.find(member);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // A large unsigned value would turn negative when cast to 64 signed bits, so it is first
    // capped at one above max, which the range check then refuses: with max 100,
    // 18446744073709551615 becomes 101.
    const std::int64_t value =
        it->is_number_unsigned()
            ? std::int64_t(std::min<std::uint64_t>(it->get<std::uint64_t>(), std::uint64_t(max) + 1))
            : it->get<std::int64_t>();
    if (value < 0 || value > max)
        return std::nullopt;
    return value;
}

// "pages", "total" and "pagesSha256" of a tree longer than one request; the first page is already read.
std::optional<Error> readPages(const Json& request, const Json& pagesMember, ManifestPages& pages) {
    const Error manifestError{QStringLiteral("invalid_manifest_pages"), {}};
    if (!pagesMember.is_number_integer())
        return manifestError;
    const std::optional<qint64> count = countOf(request, "pages", ManifestPages::kMaxPages);
    if (!count || *count < 1)
        return manifestError;
    pages.count = int(*count);
    // A single page means that the tree is complete in this request, so the total and the digest
    // are not looked at.
    if (pages.count == 1)
        return std::nullopt;
    const auto total = request.find("total");
    const auto digest = request.find("pagesSha256");
    if (total == request.end() || !total->is_object() || digest == request.end() || !digest->is_string())
        return manifestError;
    const std::optional<qint64> files = countOf(*total, "files", TransferLimits::kMaxTreeFiles);
    const std::optional<qint64> folders = countOf(*total, "folders", TransferLimits::kMaxTreeFolders);
    const std::optional<qint64> bytes = countOf(*total, "bytes", TransferLimits::kMaxTransferSize);
    const QByteArray hex = QByteArray::fromStdString(digest->get_ref<const std::string&>()).toLower();
    // A digest is 64 hex digits. fromHex() skips characters that are no hex digits, so text
    // containing one comes back shorter and differs from the input. toHex() writes lower case,
    // which is why the digest was lowered before the comparison.
    if (!files || !folders || !bytes || hex.size() != 64 || QByteArray::fromHex(hex).toHex() != hex)
        return manifestError;
    // What the first page holds already is part of the announced whole.
    if (*files < pages.reader.fileCount() || *folders < pages.reader.folderCount() ||
        *bytes < pages.reader.totalBytes())
        return manifestError;
    // The totals are stored after the last check, so a refused request leaves them untouched.
    pages.files = *files;
    pages.folders = *folders;
    pages.bytes = *bytes;
    pages.sha256 = hex;
    return std::nullopt;
}

} // namespace

// The view's size is passed along, so the body needs no terminating zero.
Result<TransferRequestDecoder::Envelope> TransferRequestDecoder::envelope(QByteArrayView body) {
    Result<Json> parsed = JsonParser::parse(std::string_view(body.data(), std::size_t(body.size())));
    if (!parsed.ok())
        return Error{QStringLiteral("invalid_request_json"), {}};
    if (!parsed.value().is_object())
        return shapeError();
    Envelope out{std::move(parsed).value(), std::nullopt};
    // The proof is copied before the erase, which invalidates the iterator. An "auth" that is no
    // object is erased as well and leaves no proof, just as if it had been absent.
    if (const auto it = out.request.find("auth"); it != out.request.end()) {
        if (it->is_object())
            out.proof = *it;
        out.request.erase(it);
    }
    return out;
}

// Expects the object that envelope() returned. The order of the checks decides which code a
// request with several faults gets: name and colour first, then the manifest and its pages, then
// the kind and folder name.
Result<TransferRequestDecoder::Fields> TransferRequestDecoder::fields(const Json& request) {
    Fields out;
    if (!isStringNullOrAbsent(request, "senderName"))
        return shapeError();
    const auto nameIt = request.find("senderName");
    out.senderName = sanitizeSenderName(nameIt != request.end() && nameIt->is_string()
                                            ? QString::fromStdString(nameIt->get<std::string>())
                                            : QStringLiteral("Unknown"));

    // A colour outside 0 to 3 is moved to the nearer end instead of refused: 7 becomes 3 and -2
    // becomes 0, while 2.5 is a shape error. Unsigned values are compared on their own because a
    // huge one, read as signed, could turn negative and end up as 0.
    if (const auto colorIt = request.find("senderColor"); colorIt != request.end() && !colorIt->is_null()) {
        if (!colorIt->is_number_integer())
            return shapeError();
        if (colorIt->is_number_unsigned())
            out.senderColor = colorIt->get<std::uint64_t>() > 3 ? 3 : int(colorIt->get<std::uint64_t>());
        else
            out.senderColor = int(std::clamp<std::int64_t>(colorIt->get<std::int64_t>(), 0, 3));
    }

    // Only the extensions this receiver announces are read; anything else in the list is ignored, so a
    // request naming an unknown one is still the request it would be without it.
    if (const auto featuresIt = request.find("features");
        featuresIt != request.end() && featuresIt->is_array() && PeerFeatures::speaks(PeerFeatures::kFolders)) {
        for (const Json& feature : *featuresIt) {
            if (feature.is_string() && feature.get_ref<const std::string&>() == PeerFeatures::kFolders) {
                // This switches the manifest below to the tree reader. Leaving the loop here keeps
                // a single entry in features even when the sender lists the name twice.
                out.tree = true;
                out.features = QStringList{QString::fromLatin1(PeerFeatures::kFolders)};
                break;
            }
        }
    }
    const auto filesIt = request.find("files");
    // A missing "files" is handed on as null, so the manifest check gives the answer to it.
    const Json& files = filesIt != request.end() ? *filesIt : Json();
    LocalTransferManifestResult manifest;
    if (out.tree) {
        // addPage() has to run before readPages(), which compares the announced totals with what
        // the reader has counted so far.
        auto pages = std::make_shared<ManifestPages>();
        const auto foldersIt = request.find("folders");
        manifest = pages->reader.addPage(files, foldersIt != request.end() ? *foldersIt : Json(), true, &out.folders);
        if (!manifest.ok())
            return Error{*manifest.error, {}};
        if (const auto pagesIt = request.find("pages"); pagesIt != request.end() && !pagesIt->is_null()) {
            if (std::optional<Error> error = readPages(request, *pagesIt, *pages))
                return *error;
            // With one page the object is dropped here and out.pages stays null, which tells the
            // caller that nothing more is to come.
            if (pages->count > 1)
                out.pages = std::move(pages);
        }
    } else {
        manifest = LocalTransferPolicy::validateManifest(files);
    }
    if (!manifest.ok())
        return Error{*manifest.error, {}};

    if (!isStringNullOrAbsent(request, "transferKind") || !isStringNullOrAbsent(request, "folderName"))
        return shapeError();

    for (const LocalTransferManifestFile& file : manifest.files)
        out.files.append(file.toFileInfo());
    if (const auto kindIt = request.find("transferKind"); kindIt != request.end() && kindIt->is_string())
        out.transferKind = QString::fromStdString(kindIt->get<std::string>());
    const bool hasTreeFile = std::any_of(out.files.cbegin(), out.files.cend(),
                                         [](const TransferFileInfo& file) { return file.path.has_value(); });
    // The content outweighs the sender's word: a tree request with a file path or a folder becomes
    // "folder" whatever kind it named. One that holds just plain files keeps its own kind, or
    // none.
    if (out.tree && (hasTreeFile || !out.folders.isEmpty()))
        out.transferKind = QStringLiteral("folder");
    return out;
}

// Control characters go before the trim, so that spaces hidden behind them are trimmed too: a
// control character, a space and "Ann" give "Ann". A tab inside the name is dropped, not replaced
// by a space. A name with nothing left becomes "Unknown".
QString TransferRequestDecoder::sanitizeSenderName(const QString& name) {
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() > 0x1F && c.unicode() != 0x7F)
            cleaned.append(c);
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return QStringLiteral("Unknown");
    // The limit counts UTF-16 units. With a limit of 4, "abc" and an emoji make 5 units; the one
    // at index 3 is the emoji's first half, so 3 units are kept.
    if (cleaned.size() > ServerLimits::kMaxSenderNameUnits) {
        // Never keep half of a surrogate pair.
        const qsizetype keep = cleaned.at(ServerLimits::kMaxSenderNameUnits - 1).isHighSurrogate()
                                   ? ServerLimits::kMaxSenderNameUnits - 1
                                   : ServerLimits::kMaxSenderNameUnits;
        cleaned.truncate(keep);
    }
    return cleaned;
}

} // namespace lumadrop
