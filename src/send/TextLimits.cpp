#include "send/TextLimits.h"

#include "l10n/CatalogueTexts.h"

#include <QTextBoundaryFinder>

namespace lumadrop {

qsizetype TextLimits::graphemeCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

TextLimitLevel TextLimits::levelFor(qint64 count) {
    if (count >= CatalogueTexts::kTextMaxCharacters)
        return TextLimitLevel::reached;
    if (count >= kTextNearCharacters)
        return TextLimitLevel::near;
    return TextLimitLevel::normal;
}

QString TextLimits::firstGraphemes(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    // Stops after `count` boundaries, so a huge paste costs no more than the part that is kept.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

std::optional<QString> TextLimits::shortenedToLimit(const QString& text) {
    // No text of at most kTextMaxCharacters code units can hold more characters than that.
    if (text.size() <= CatalogueTexts::kTextMaxCharacters)
        return std::nullopt;
    QString kept = firstGraphemes(text, CatalogueTexts::kTextMaxCharacters);
    if (kept.size() == text.size())
        return std::nullopt;
    return kept;
}

} // namespace lumadrop
