/*
 * Turns any name into one that Windows accepts and that fits the protocol's limit, counted in
 * UTF-8 bytes rather than characters. from() replaces forbidden characters, trims the end, steps
 * around device names and, only if the name is too long, shortens the stem through keptExtension()
 * and fitted().
 */
#include "send/PortableFileName.h"

#include "protocol/TransferLimits.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace lumadrop {

namespace {

bool isForbidden(QChar c) {
    const char16_t u = c.unicode();
    return u <= 0x1F || u == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c);
}

bool isReservedDeviceName(const QString& name) {
    static const QSet<QString> reserved = [] {
        QSet<QString> names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names.insert(QStringLiteral("COM%1").arg(i));
            names.insert(QStringLiteral("LPT%1").arg(i));
        }
        return names;
    }();
    // Only the part before the first dot counts: "con.tar.gz" is reserved, "console.txt" is not.
    const qsizetype dot = name.indexOf(u'.');
    return reserved.contains((dot < 0 ? name : name.left(dot)).toUpper());
}

void chopTrailingDotsAndSpaces(QString& name) {
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
}

qsizetype utf8Bytes(const QString& text) { return text.toUtf8().size(); }

} // namespace

QString PortableFileName::keptExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not begin an extension: ".profile" has none, while "a.tar.gz" has
    // ".gz".
    if (dot <= 0)
        return {};
    const QString extension = name.mid(dot);
    return utf8Bytes(extension) <= kMaxKeptExtensionBytes ? extension : QString();
}

QString PortableFileName::fitted(const QString& stem, const QString& suffix, const QString& extension) {
    // Suffix and extension are taken off the limit first, so only the stem is ever cut.
    const qsizetype budget = TransferLimits::kMaxFileNameUtf8Bytes - utf8Bytes(suffix) - utf8Bytes(extension);
    if (utf8Bytes(stem) <= budget)
        return stem + suffix + extension;
    // Cut between user-perceived characters so no letter loses its accent and no emoji is split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
    qsizetype keep = 0;
    qsizetype bytes = 0;
    qsizetype position = 0;
    // keep is an index into the stem, bytes its encoded size. With a budget of 5 and the stem
    // "ééé", at 2 bytes a letter, the sum goes 2, 4, 6, so two letters stay. If even the first
    // character is too large, the whole stem goes.
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        bytes += utf8Bytes(stem.mid(position, next - position));
        if (bytes > budget)
            break;
        keep = position = next;
    }
    return stem.left(keep) + suffix + extension;
}

QString PortableFileName::from(const QString& name) {
    QString portable = name;
    for (QChar& c : portable) {
        if (isForbidden(c))
            c = u'_';
    }
    // Trimmed before the device name check, because "NUL " matches only once its space is gone.
    chopTrailingDotsAndSpaces(portable);
    if (portable.isEmpty())
        return kEmptyNameReplacement.toString();
    // The underscore adds a byte, so this comes before the length check.
    if (isReservedDeviceName(portable))
        portable.prepend(u'_');
    if (utf8Bytes(portable) > TransferLimits::kMaxFileNameUtf8Bytes) {
        const QString extension = keptExtension(portable);
        portable = fitted(portable.chopped(extension.size()), QString(), extension);
        // Shortening can leave the stem ending in dots or spaces when there is no extension after it.
        chopTrailingDotsAndSpaces(portable);
        if (portable.isEmpty())
            return kEmptyNameReplacement.toString();
    }
    return portable;
}

} // namespace lumadrop
