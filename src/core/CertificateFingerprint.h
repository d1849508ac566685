#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lumadrop {

// The text that identifies a device: SHA-256 of its certificate's DER as 32 upper-case hex pairs
// joined by ":" (95 characters).
class CertificateFingerprint {
public:
    static constexpr qsizetype kTextLength = 95;

    static QString fromDer(QByteArrayView der);
    // Error "invalid_pem" with "The given string does not have the correct begin/end markers expected
    // in a PEM file." when the armour is missing, or a Base64 message when the body does not decode.
    static Result<QString> fromPem(const QString& pem);
    // The DER bytes between the first "-----BEGIN" and the last "-----END" line; same errors as fromPem.
    static Result<QByteArray> derFromPem(const QString& pem);
};

} // namespace lumadrop
