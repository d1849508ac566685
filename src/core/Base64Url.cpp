/*
 * Converts between bytes and Base64 text by regrouping 8-bit and 6-bit units. encode() writes from
 * kUrlAlphabet, and decode() looks characters up in a table built from that same alphabet at
 * compile time.
 */
#include "core/Base64Url.h"

#include <array>

namespace lumadrop {

namespace {

constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of a character in either alphabet, or -1.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kUrlAlphabet[i])] = i;
    // The standard alphabet differs only in these two characters, so "+" and "-" both read as 62,
    // "/" and "_" as 63.
    table['+'] = 62;
    table['/'] = 63;
    return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

Result<QByteArray> invalid() { return Result<QByteArray>::failure("invalid_base64", "The text is not valid Base64."); }

} // namespace

QByteArray Base64Url::encode(QByteArrayView bytes, Padding padding) {
    QByteArray out;
    // Rounds up to whole groups of four: 4 bytes reserve 8 characters, enough with or without
    // padding.
    out.reserve((bytes.size() + 2) / 3 * 4);
    qsizetype i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const quint32 n = quint32(quint8(bytes[i])) << 16 | quint32(quint8(bytes[i + 1])) << 8 | quint8(bytes[i + 2]);
        out.append(kUrlAlphabet[n >> 18 & 63]);
        out.append(kUrlAlphabet[n >> 12 & 63]);
        out.append(kUrlAlphabet[n >> 6 & 63]);
        out.append(kUrlAlphabet[n & 63]);
    }
    const qsizetype rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters and two bytes give three: 0xff becomes "_w", or
        // "_w==" with padding kept.
        quint32 n = quint32(quint8(bytes[i])) << 16;
        if (rest == 2)
            n |= quint32(quint8(bytes[i + 1])) << 8;
        out.append(kUrlAlphabet[n >> 18 & 63]);
        out.append(kUrlAlphabet[n >> 12 & 63]);
        if (rest == 2)
            out.append(kUrlAlphabet[n >> 6 & 63]);
        if (padding == Padding::Keep)
            out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

Result<QByteArray> Base64Url::decode(QByteArrayView text) {
    qsizetype length = text.size();
    qsizetype padding = 0;
    while (length > 0 && text[length - 1] == '=') {
        --length;
        ++padding;
    }
    // A single character beyond a group of four carries 6 bits, less than a byte. Padding may be
    // absent, but if present must complete the group: "QQ" and "QQ==" pass, "QQ=" fails.
    if (padding > 2 || length % 4 == 1 || (padding > 0 && (length + padding) % 4 != 0))
        return invalid();

    QByteArray out;
    out.reserve(length * 3 / 4);
    quint32 bits = 0;
    int bitCount = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int value = kDecodeTable[static_cast<unsigned char>(text[i])];
        if (value < 0)
            return invalid();
        // At most 12 bits are pending at once; older ones shift out of the unsigned value
        // harmlessly.
        bits = bits << 6 | quint32(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.append(char(bits >> bitCount & 0xff));
        }
    }
    return out;
}

} // namespace lumadrop
