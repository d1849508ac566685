#include "identity/PeerLink.h"

#include "identity/PeerFeatures.h"

#include "core/Utf8.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <array>

namespace lumadrop {

namespace {

const QString kPrefix = QStringLiteral("lumadrop://peer?");
constexpr qsizetype kFingerprintDigits = 64;

// HTML form encoding of one query component.
QByteArray formEncode(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // A byte grows to three characters at most, so this reservation covers the worst case.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // Where char is signed, a byte such as 0xC3 is negative and its shifted value would
            // index before kHex. As unsigned, "é" (bytes C3 A9) becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0xF]);
        }
    }
    return out;
}

// Takes both letter cases and gives -1 for anything else, which callers use as their test for a
// bad digit.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<QString> formDecode(QStringView encoded) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded[i];
        if (c.unicode() > 0x7E || c.unicode() < 0x21)
            return std::nullopt; // a link is plain ASCII; anything else was not produced by encode()
        if (c == QLatin1Char('+')) {
            bytes.append(' ');
        } else if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text: in "%4" at the end, i + 2 equals the size and
            // the component is refused instead of being read past its end.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%C3" gives 12 * 16 + 3 = 195, one raw byte and not yet a character.
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            bytes.append(char(c.unicode()));
        }
    }
    // Text is formed only once all bytes are collected, because one character may be spread over
    // several escapes. Bytes that are not valid UTF-8 fail the whole component.
    return Utf8::decodeStrict(bytes);
}

// QChar::isDigit() also accepts digits of other scripts, hence the ASCII bound. Empty text is not
// a number.
bool isDigits(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// Dotted quad with decimal parts 0..255 and no leading zeros.
bool isIpv4(QStringView text) {
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        // isDigits() comes first, so part[0] exists when it is read. Three digits at most keep
        // toInt() from overflowing; "0" passes, "01" does not.
        if (!isDigits(part) || part.size() > 3 || (part.size() > 1 && part[0] == QLatin1Char('0')))
            return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

Result<PeerLink> invalid(const QString& message) {
    return Result<PeerLink>::failure(QStringLiteral("invalid_peer_link"), message);
}

int addressRank(const QString& address) {
    if (address.startsWith(QLatin1String("192.168.")))
        return 0;
    if (address.startsWith(QLatin1String("10.")))
        return 1;
    if (address.startsWith(QLatin1String("172."))) {
        const QStringList parts = address.split(QLatin1Char('.'));
        bool ok = false;
        const int second = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
        if (ok && second >= 16 && second <= 31)
            return 2;
    }
    return 3;
}

} // namespace

QString PeerLink::encode() const {
    QString fingerprintDigits = fingerprint;
    // Colons would each be escaped to "%3A". The link carries the bare digits, and parse() puts
    // the colons back.
    fingerprintDigits.remove(QLatin1Char(':'));
    const std::array<std::pair<const char*, QString>, 7> query = {{
        {"v", kFormatVersion},
        {"n", name},
        {"c", QString::number(colorIndex)},
        {"p", QString::number(port)},
        {"o", platform},
        {"f", fingerprintDigits},
        {"a", addresses.join(QLatin1Char(','))},
    }};
    QByteArray text = kPrefix.toLatin1();
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (i > 0)
            text.append('&');
        text.append(query[i].first).append('=').append(formEncode(query[i].second));
    }
    // Only when there are any: a link without extensions is the version 1 link as it always was.
    if (!features.isEmpty())
        text.append("&e=").append(formEncode(features.join(QLatin1Char(','))));
    return QString::fromLatin1(text);
}

Result<PeerLink> PeerLink::parse(const QString& input) {
    const QString text = input.trimmed();
    // Measured after trimming and before any decoding, so the work below is bounded by this
    // length.
    if (text.size() > kMaxLinkLength)
        return invalid(QStringLiteral("The link is too long."));
    if (!text.startsWith(kPrefix, Qt::CaseInsensitive))
        return invalid(QStringLiteral("A peer link starts with \"lumadrop://peer?\"."));
    const QStringView query = QStringView(text).mid(kPrefix.size());
    if (query.contains(QLatin1Char('#')))
        return invalid(QStringLiteral("A peer link has no fragment."));

    static const QStringList kKeys = {QStringLiteral("v"), QStringLiteral("n"), QStringLiteral("c"),
                                      QStringLiteral("p"), QStringLiteral("o"), QStringLiteral("f"),
                                      QStringLiteral("a")};
    QHash<QString, QString> values;
    std::optional<QString> features;
    // Split before decoding, so an "&" inside a device name, sent as "%26", does not end its
    // parameter.
    for (const QStringView pair : query.split(QLatin1Char('&'))) {
        // Only the first "=" separates key from value; a later one stays part of the value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            return invalid(QStringLiteral("Each link parameter needs a \"=\"."));
        const std::optional<QString> key = formDecode(pair.left(equals));
        const std::optional<QString> value = formDecode(pair.mid(equals + 1));
        if (!key || !value)
            return invalid(QStringLiteral("The link is not correctly percent-encoded."));
        // Kept apart from kKeys, whose entries are all required. The optional tells an empty "e"
        // from an absent one, so a second "e" is refused even if the first was empty.
        if (*key == QLatin1String("e")) {
            if (features)
                return invalid(QStringLiteral("The link parameter \"e\" appears twice."));
            features = *value;
            continue;
        }
        // Unknown keys are skipped only after decoding, so they may repeat but must still be
        // correctly encoded.
        if (!kKeys.contains(*key))
            continue;
        if (values.contains(*key))
            return invalid(QStringLiteral("The link parameter \"%1\" appears twice.").arg(*key));
        values.insert(*key, *value);
    }
    for (const QString& key : kKeys) {
        if (!values.contains(key))
            return invalid(QStringLiteral("The link parameter \"%1\" is missing.").arg(key));
    }

    // Checked before the other values, since their rules below are those of this version.
    if (values.value(QStringLiteral("v")) != kFormatVersion)
        return invalid(QStringLiteral("Unsupported link version \"%1\".").arg(values.value(QStringLiteral("v"))));

    PeerLink link;
    link.name = values.value(QStringLiteral("n")).trimmed();
    if (link.name.isEmpty() || link.name.size() > kMaxNameLength)
        return invalid(QStringLiteral("The device name in the link is empty or too long."));

    const QString color = values.value(QStringLiteral("c"));
    // The sign is set aside for the digit test only: "-3" passes, while "-", "+3" and empty text
    // fail. toLongLong() then clears colorOk when the number does not fit 64 bits. The value is
    // not limited to the palette here.
    bool colorOk = isDigits(color.startsWith(QLatin1Char('-')) ? QStringView(color).mid(1) : QStringView(color));
    link.colorIndex = colorOk ? color.toLongLong(&colorOk) : 0;
    if (!colorOk)
        return invalid(QStringLiteral("The colour in the link is not a whole number."));

    const QString port = values.value(QStringLiteral("p"));
    // Five digits cannot overflow an int. Text that is no such number becomes 0, which the range
    // check below refuses along with values such as 70000.
    const int portValue = isDigits(port) && port.size() <= 5 ? port.toInt() : 0;
    if (portValue < 1 || portValue > 65535)
        return invalid(QStringLiteral("The port in the link must be a number from 1 to 65535."));
    link.port = portValue;

    link.platform = values.value(QStringLiteral("o"));
    if (link.platform.isEmpty() || link.platform.size() > kMaxPlatformLength)
        return invalid(QStringLiteral("The platform in the link is empty or too long."));

    const QString digits = values.value(QStringLiteral("f"));
    if (digits.size() != kFingerprintDigits ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return hexValue(c) >= 0; }))
        return invalid(QStringLiteral("The fingerprint in the link must be 64 hexadecimal digits."));
    QStringList pairs;
    // Needs the length check above: 64 digits give exactly 32 pairs, so "ab12..." becomes
    // "AB:12:...".
    for (qsizetype i = 0; i < kFingerprintDigits; i += 2)
        pairs.append(digits.mid(i, 2).toUpper());
    link.fingerprint = pairs.join(QLatin1Char(':'));

    // Splitting empty text gives one empty entry, which isIpv4() refuses, so a list that passes
    // has at least one address.
    link.addresses = values.value(QStringLiteral("a")).split(QLatin1Char(','));
    if (link.addresses.size() > kMaxAddresses ||
        !std::all_of(link.addresses.begin(), link.addresses.end(), [](const QString& a) { return isIpv4(a); }))
        return invalid(QStringLiteral("The link must list 1 to 4 IPv4 addresses."));
    if (features && !features->isEmpty())
        link.features = PeerFeatures::read(features->split(QLatin1Char(',')));
    return link;
}

QStringList PeerLink::rankAddresses(const QStringList& addresses) {
    QStringList usable;
    for (const QString& address : addresses) {
        if (!address.startsWith(QLatin1String("169.254.")) && !address.startsWith(QLatin1String("127.")))
            usable.append(address);
    }
    // The stable sort keeps the caller's order within a rank. Cutting comes afterwards, so with
    // five usable addresses it is the last of the worst rank that is lost, not simply the fifth
    // given.
    std::stable_sort(usable.begin(), usable.end(),
                     [](const QString& a, const QString& b) { return addressRank(a) < addressRank(b); });
    return usable.mid(0, kMaxAddresses);
}

} // namespace lumadrop
