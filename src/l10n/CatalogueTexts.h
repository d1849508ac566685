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

    // What a received tree holds, as its sender announced it: "Photos  ·  3,200 files" (the folder's own name,
    // isolated from the text around it), or "2 folders  ·  3,200 files" for several.
    static QString treeSummary(const AppLocalizations& l10n, const QStringList& roots, qint64 fileCount,
                               QStringView separator = kSummarySeparator);

    // Parts of one line ("2 items", "4.80 MB", "4 s") joined in the catalogue's reading order. In a
    // right-to-left language each part is an isolated run, so a part's numbers and Latin units cannot trade
    // places with its neighbours, and the line starts with a right-to-left mark, so its first part reads
    // first; a left-to-right language's parts are joined as they are.
    static QString joinRuns(const AppLocalizations& l10n, const QStringList& parts,
                            QStringView separator = kSummarySeparator);

    // A number with the digit grouping of the catalogue's locale.
    static QString groupedNumber(const AppLocalizations& l10n, qint64 value);
};

} // namespace lumadrop
