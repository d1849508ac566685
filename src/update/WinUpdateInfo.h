#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumadrop {

// A validated update manifest. Every address in it lies on the update host; the installer is offered
// only together with a well-formed digest.
class WinUpdateInfo {
    Q_GADGET
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString installer READ installerText CONSTANT)
    Q_PROPERTY(QString displayVersion READ displayVersion CONSTANT)
    Q_PROPERTY(bool hasInstaller READ hasInstaller CONSTANT)
public:
    // A manifest is at most this many bytes.
    static constexpr qint64 kMaxManifestBytes = 65536;

    WinUpdateInfo() = default;

    // None when "version" or "url" breaks its rule; an untrusted "installer" or a malformed "sha256"
    // drops both. Other keys are ignored.
    static std::optional<WinUpdateInfo> fromManifest(const QVariantMap& manifest, const QString& updateHost);
    // The manifest as the host sends it: one JSON object in well-formed UTF-8, then as fromManifest.
    static std::optional<WinUpdateInfo> fromManifestBody(const QByteArray& body, const QString& updateHost);

    const QString& version() const { return _version; }
    // The release page, in its normalised form.
    const QString& url() const { return _url; }
    const std::optional<QString>& installer() const { return _installer; }
    // Lower case; present exactly when the installer is.
    const std::optional<QString>& sha256() const { return _sha256; }
    // The version without its build number.
    QString displayVersion() const;
    bool hasInstaller() const { return _installer.has_value(); }
    QString installerText() const { return _installer.value_or(QString()); }

    bool operator==(const WinUpdateInfo&) const = default;

private:
    friend class TestUpdate;

    // An absolute https address on exactly the update host, with no explicit port, user information
    // or fragment.
    static bool _trusted(const QString& text, const QString& updateHost);

    QString _version;
    QString _url;
    std::optional<QString> _installer;
    std::optional<QString> _sha256;
};

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::WinUpdateInfo)
