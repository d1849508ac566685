/*
 * Derives a certificate's fingerprint text from DER bytes, or from PEM text that derFromPem()
 * first unwraps to DER. Both routes end in fromDer(), so the same certificate gives the same text
 * either way.
 */
#include "core/CertificateFingerprint.h"

#include "core/Base64Url.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace lumadrop {

QString CertificateFingerprint::fromDer(QByteArrayView der) {
    const QByteArray digest = QCryptographicHash::hash(der, QCryptographicHash::Sha256);
    // 32 digest bytes give 64 hex digits and 31 separators, the 95 characters of kTextLength.
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

Result<QByteArray> CertificateFingerprint::derFromPem(const QString& pem) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& line : pem.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    // The size test runs first because first() and last() need a non-empty list. Text on a single
    // line fails here.
    if (lines.size() < 2 || !lines.first().startsWith(QLatin1String("-----BEGIN")) ||
        !lines.last().startsWith(QLatin1String("-----END"))) {
        return Result<QByteArray>::failure(
            "invalid_pem", "The given string does not have the correct begin/end markers expected in a PEM file.");
    }
    const QString body = lines.mid(1, lines.size() - 2).join(QString());
    if (!std::all_of(body.cbegin(), body.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return Result<QByteArray>::failure("invalid_pem", "The PEM body is not valid Base64.");
    Result<QByteArray> der = Base64Url::decode(body.toLatin1());
    // Replaces the decoder's "invalid_base64", so callers see one error code for bad PEM.
    if (!der)
        return Result<QByteArray>::failure("invalid_pem", "The PEM body is not valid Base64.");
    return der;
}

Result<QString> CertificateFingerprint::fromPem(const QString& pem) {
    const Result<QByteArray> der = derFromPem(pem);
    if (!der)
        return der.error();
    return fromDer(*der);
}

} // namespace lumadrop
