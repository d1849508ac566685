#include "send/TextLimits.h"

#include "l10n/CatalogueTexts.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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
    return firstGraphemes(QStringView(text), count).toString();
}

QStringView TextLimits::firstGraphemes(QStringView text, qsizetype count) {
    if (count <= 0)
        return {};
    // The boundary finder works out every position of what it is given before the first step, so it is
    // given a window a little longer than the characters wanted, widened only while a cluster runs past its
    // end: a huge paste costs no more than the part that is kept. A boundary before the window's end is
    // final, since it depends only on what precedes and follows it inside the window.
    qsizetype window = std::min(text.size(), count * 2 + kBoundaryLookahead);
    while (true) {
        const QStringView part = text.first(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype seen = 0;
        qsizetype position = 0;
        while (seen < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1)
                break;
            position = next;
            ++seen;
        }
        if (seen == count && (position < window || window == text.size()))
            return text.first(position);
        if (window == text.size())
            return text;
        window = std::min(text.size(), window * 2);
    }
}

std::optional<QString> TextLimits::shortenedToLimit(QStringView text) {
    // No text of at most kTextMaxCharacters code units can hold more characters than that.
    if (text.size() <= CatalogueTexts::kTextMaxCharacters)
        return std::nullopt;
    const QStringView kept = firstGraphemes(text, CatalogueTexts::kTextMaxCharacters);
    if (kept.size() == text.size())
        return std::nullopt;
    return kept.toString();
}

} // namespace lumadrop
