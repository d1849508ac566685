#include "receive/TransferRequestDecoder.h"

#include "identity/PeerFeatures.h"
#include "protocol/LocalTransferPolicy.h"
#include "receive/ServerLimits.h"

#include <algorithm>

namespace lumadrop {

namespace {

bool isStringNullOrAbsent(const Json& object, const char* member) {
    const auto it = object.find(member);
    return it == object.end() || it->is_null() || it->is_string();
}

Error shapeError() { return Error{QStringLiteral("invalid_request_shape"), {}}; }

} // namespace

Result<TransferRequestDecoder::Envelope> TransferRequestDecoder::envelope(QByteArrayView body) {
    Result<Json> parsed = JsonParser::parse(std::string_view(body.data(), std::size_t(body.size())));
    if (!parsed.ok())
        return Error{QStringLiteral("invalid_request_json"), {}};
    if (!parsed.value().is_object())
        return shapeError();
    Envelope out{std::move(parsed).value(), std::nullopt};
    if (const auto it = out.request.find("auth"); it != out.request.end()) {
        if (it->is_object())
            out.proof = *it;
        out.request.erase(it);
    }
    return out;
}

Result<TransferRequestDecoder::Fields> TransferRequestDecoder::fields(const Json& request) {
    Fields out;
    if (!isStringNullOrAbsent(request, "senderName"))
        return shapeError();
    const auto nameIt = request.find("senderName");
    out.senderName = sanitizeSenderName(nameIt != request.end() && nameIt->is_string()
                                            ? QString::fromStdString(nameIt->get<std::string>())
                                            : QStringLiteral("Unknown"));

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
        featuresIt != request.end() && featuresIt->is_array() && PeerFeatures::speaks(kFoldersFeature)) {
        for (const Json& feature : *featuresIt) {
            if (feature.is_string() && feature.get_ref<const std::string&>() == kFoldersFeature) {
                out.tree = true;
                out.features = QStringList{QString::fromLatin1(kFoldersFeature)};
                break;
            }
        }
    }
    const auto filesIt = request.find("files");
    const Json& files = filesIt != request.end() ? *filesIt : Json();
    LocalTransferManifestResult manifest;
    if (out.tree) {
        const auto foldersIt = request.find("folders");
        manifest = LocalTransferPolicy::validateTreeManifest(files, foldersIt != request.end() ? *foldersIt : Json(),
                                                             &out.folders);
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
    if (out.tree && (hasTreeFile || !out.folders.isEmpty()))
        out.transferKind = QStringLiteral("folder");
    return out;
}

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
