#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumadrop {

class UriEncoding {
public:
    // Percent-encodes everything but A–Z a–z 0–9 and - _ . ! ~ * ' ( ), as a path segment needs.
    static QByteArray encodeComponent(const QString& text);
    // Decodes %XX escapes once; a malformed escape or bytes that are not UTF-8 give none.
    static std::optional<QString> decodeComponentStrict(QByteArrayView encoded);
};

} // namespace lumadrop
