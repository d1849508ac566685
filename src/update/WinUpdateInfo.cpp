/*
 * Turns the host's manifest into a value object, or into nothing. The body is checked as UTF-8 and
 * parsed, then each field is read by type, matched against its rule and stored in one form:
 * encoded addresses, a lower-case digest. Version and page address are required; installer and
 * digest stand or fall together.
 */
#include "update/WinUpdateInfo.h"

#include "core/Utf8.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace lumadrop {

namespace {

// [0-9] rather than \d, and anchored to the very end: "$" alone would let a trailing newline through.
const QRegularExpression& versionPattern() {
    // Accepts "1.4.2" and "1.4.2+37", refuses "1.4" and "v1.4.2". The version also becomes part of
    // the installer's file name, so nothing but digits, dots and a plus may pass.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}(?:\\+[0-9]{1,9})?")));
    return pattern;
}

const QRegularExpression& digestPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    return pattern;
}

std::optional<QString> text(const QVariantMap& map, const QString& key) {
    const auto it = map.constFind(key);
    // Nothing is converted: a JSON number under "version" counts as missing.
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace

bool WinUpdateInfo::_trusted(const QString& text, const QString& updateHost) {
    if (updateHost.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    // The host must match whole, so a subdomain fails, and QUrl lower-cases it, so updateHost must
    // be lower case too. Even an explicit port 443 is refused.
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && url.host() == updateHost &&
           url.port() == -1 && url.userInfo().isEmpty() && !url.authority().contains(QLatin1Char('@')) &&
           !url.hasFragment();
}

std::optional<WinUpdateInfo> WinUpdateInfo::fromManifest(const QVariantMap& manifest, const QString& updateHost) {
    const std::optional<QString> version = text(manifest, QStringLiteral("version"));
    const std::optional<QString> url = text(manifest, QStringLiteral("url"));
    if (!version || !versionPattern().match(*version).hasMatch() || !url || !_trusted(*url, updateHost))
        return std::nullopt;
    WinUpdateInfo info;
    info._version = *version;
    info._url = QUrl(*url, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    const std::optional<QString> installer = text(manifest, QStringLiteral("installer"));
    const std::optional<QString> sha256 = text(manifest, QStringLiteral("sha256"));
    // Failing here does not reject the manifest: the update is still offered through its page.
    if (installer && _trusted(*installer, updateHost) && sha256 && digestPattern().match(*sha256).hasMatch()) {
        info._installer = QUrl(*installer, QUrl::StrictMode).toString(QUrl::FullyEncoded);
        // Digests are later compared as text with lower-case hex.
        info._sha256 = sha256->toLower();
    }
    return info;
}

std::optional<WinUpdateInfo> WinUpdateInfo::fromManifestBody(const QByteArray& body, const QString& updateHost) {
    if (!Utf8::isValid(body))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromManifest(document.object().toVariantMap(), updateHost);
}

QString WinUpdateInfo::displayVersion() const {
    // "1.4.2+37" is shown as "1.4.2".
    const qsizetype plus = _version.indexOf(QLatin1Char('+'));
    return plus < 0 ? _version : _version.left(plus);
}

} // namespace lumadrop
