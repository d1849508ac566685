#pragma once

#include "send/TextLimitLevel.h"

#include <QString>

#include <optional>

namespace lumadrop {

// Length of a text item in user-perceived characters (grapheme clusters): an emoji sequence, a flag or
// a letter with its combining marks is one character.
class TextLimits {
public:
    // From here on the composer warns that the limit (CatalogueTexts::kTextMaxCharacters) is close.
    static constexpr int kTextNearCharacters = 9000;
    // Code units looked at beyond twice the characters wanted before the window is widened.
    static constexpr qsizetype kBoundaryLookahead = 64;

    static qsizetype graphemeCount(QStringView text);
    static TextLimitLevel levelFor(qint64 count);
    // The first `count` user-perceived characters of text (all of it when shorter).
    static QString firstGraphemes(const QString& text, qsizetype count);
    static QStringView firstGraphemes(QStringView text, qsizetype count);
    // The text cut to the limit when it is longer, none when it fits as it is; its cost follows the part
    // kept, not the length of the text.
    static std::optional<QString> shortenedToLimit(QStringView text);
};

} // namespace lumadrop
