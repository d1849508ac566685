/*
 * Gives a text a .txt name, from the user's wish if something usable is left of it and from the
 * local time otherwise.
 */
#include "send/WinTextItem.h"

namespace lumadrop {

namespace {

bool isForbiddenInTextName(QChar c) {
    const char16_t u = c.unicode();
    return u <= 0x1F || QStringView(u"<>:\"/\\|?*").contains(c);
}

} // namespace

// Members are set in the order of their declaration: the size must come from _text, as text has
// been moved from by then.
WinTextItem::WinTextItem(QString text, const std::optional<QString>& requestedName, const QDateTime& localNow)
    : _text(std::move(text))
    , _filename(fileNameFor(requestedName).value_or(defaultFilename(localNow)))
    , _byteLength(_text.toUtf8().size()) {}

std::optional<QString> WinTextItem::fileNameFor(const std::optional<QString>& requested) {
    // " a/b?.TXT " loses the slash and question mark, then the outer spaces, then the ending, and
    // comes back as "ab.txt".
    QString name = requested.value_or(QString());
    name.removeIf(isForbiddenInTextName);
    name = name.trimmed();
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        name.chop(4);
        name = name.trimmed();
    }
    // Windows drops dots and spaces at the end of a name.
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    if (name.isEmpty())
        return std::nullopt;
    qsizetype keep = std::min(name.size(), kMaxRequestedNameLength);
    // Never keep half of a surrogate pair.
    if (keep < name.size() && name.at(keep - 1).isHighSurrogate())
        --keep;
    return name.left(keep) + QLatin1String(".txt");
}

QString WinTextItem::defaultFilename(const QDateTime& localNow) {
    // Plain ASCII digits whatever the user's locale.
    const QDate date = localNow.date();
    const QTime time = localNow.time();
    return QString::asprintf("Lumadrop_Text_%04d%02d%02d_%02d%02d%02d.txt", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

} // namespace lumadrop
