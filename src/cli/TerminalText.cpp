/*
 * Copies its input piece by piece and replaces only what could act on a terminal, one method
 * working on code points and the other on UTF-8 bytes.
 */
#include "cli/TerminalText.h"

#include <QList>

namespace lumadrop {

namespace {

bool isReordering(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString TerminalText::escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // Line feeds and tabs count as controls too: 0x0A comes out as \x0a, padded to two digits.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (isReordering(c))
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QByteArray TerminalText::jsonEscaped(const QByteArray& json) {
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto byte = uchar(json[i]);
        // In UTF-8 the C1 controls are C2 80 to C2 9F; such bytes only occur inside JSON strings.
        if (byte == 0x7F) {
            out += "\\u007f";
        } else if (byte == 0xC2 && i + 1 < json.size() && uchar(json[i + 1]) >= 0x80 && uchar(json[i + 1]) <= 0x9F) {
            out += "\\u00" + QByteArray::number(uchar(json[i + 1]), 16);
            ++i;
        } else {
            out += char(byte);
        }
    }
    return out;
}

} // namespace lumadrop
