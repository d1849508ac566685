#pragma once

#include "l10n/AppLocalizations.h"

#include <QStringList>

namespace lumadrop {

// Catalogue texts that need more than one accessor call: numbers grouped for the catalogue's locale,
// summaries of file lists.
class CatalogueTexts {
public:
    // Longest text item, in user-perceived characters.
    static constexpr int kTextMaxCharacters = 10000;
    static constexpr QStringView kSummarySeparator = u"  \u00B7  ";

    // "9,120 / 10,000 characters" in English.
    static QString textLimitCounter(const AppLocalizations& l10n, qint64 count);
    // "Text shortened to 10,000 characters" in English.
    static QString textShortenedMessage(const AppLocalizations& l10n);

    // "2 images  ·  1 video": the non-zero counts of each kind of file, by extension; "1 folder" for a
    // folder; the empty text for no files.
    static QString transferCategorySummary(const AppLocalizations& l10n, const QStringList& fileNames,
                                           bool folder = false, QStringView separator = kSummarySeparator);

    // A number with the digit grouping of the catalogue's locale.
    static QString groupedNumber(const AppLocalizations& l10n, qint64 value);
};

} // namespace lumadrop
