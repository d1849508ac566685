/*
 * Converts text to percent-encoded UTF-8 and back. Encoding works on single UTF-8 bytes; decoding
 * gathers all the raw bytes and validates them only at the end, because one character may span
 * several escapes.
 */
#include "core/UriEncoding.h"

#include "core/Utf8.h"

namespace lumadrop {

namespace {

// Accepts both letter cases; -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

} // namespace

QByteArray UriEncoding::encodeComponent(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Worst case: each byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out.append(c);
        } else {
            // Unsigned, so that shifting a byte above 0x7F brings in no sign bits: 0xC3 splits
            // into C and 3, giving %C3.
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<QString> UriEncoding::decodeComponentStrict(QByteArrayView encoded) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Both digits must lie inside the input: "%4" has size 2 and fails, "%41" has size 3 and
        // decodes to 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return Utf8::decodeStrict(bytes);
}

} // namespace lumadrop
