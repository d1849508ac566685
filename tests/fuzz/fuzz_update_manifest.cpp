// The update manifest as the update host serves it.
#include "FuzzCheck.h"

#include "update/WinUpdateInfo.h"

using namespace lumadrop;

namespace {

const QString kHost = QStringLiteral("updates.lumadrop.test");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (qint64(size) > WinUpdateInfo::kMaxManifestBytes)
        return 0; // the download stops there
    const QByteArray body = fuzz::bytesOf(data, size);
    const std::optional<WinUpdateInfo> info = WinUpdateInfo::fromManifestBody(body, kHost);
    fuzz::check(WinUpdateInfo::fromManifestBody(body, kHost) == info, "reading is deterministic");
    if (!info)
        return 0;
    fuzz::check(info->installer().has_value() == info->sha256().has_value(), "an installer comes with its digest");
    // A manifest written from what was read (addresses normalised) reads back the same.
    QVariantMap manifest{{QStringLiteral("version"), info->version()}, {QStringLiteral("url"), info->url()}};
    if (info->installer()) {
        manifest.insert(QStringLiteral("installer"), *info->installer());
        manifest.insert(QStringLiteral("sha256"), *info->sha256());
    }
    fuzz::check(WinUpdateInfo::fromManifest(manifest, kHost) == info, "a manifest survives normalising");
    return 0;
}
