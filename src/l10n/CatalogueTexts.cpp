/*
 * Builds user-visible lines that take more than one catalogue text: counters with grouped digits,
 * file counts by kind and summaries of received folder trees. File names are sorted into
 * categories by extension, the counts go through the catalogue's plural accessors, and joinRuns
 * puts the resulting parts in reading order. Nothing is kept between calls; the catalogue passed
 * in decides both the wording and the number format.
 */
#include "l10n/CatalogueTexts.h"

#include <QLocale>

#include <array>
#include <initializer_list>

namespace lumadrop {

namespace {

// The values index counts and texts in transferCategorySummary and set the order of the parts in
// its result. categoryCount must stay last, since it gives those arrays their size.
enum Category { images, videos, audio, documents, archives, others, categoryCount };

struct CategoryExtensions {
    Category category;
    std::initializer_list<const char16_t*> extensions;
};

// Checked in this order; a file counts for the first category that lists its extension.
const std::array<CategoryExtensions, 5> kCategoryExtensions{{
    {images, {u"jpg", u"jpeg", u"png", u"gif", u"webp", u"heic", u"bmp", u"svg"}},
    {videos, {u"mp4", u"mov", u"avi", u"mkv", u"webm", u"flv", u"m4v"}},
    {audio, {u"mp3", u"wav", u"aac", u"flac", u"m4a", u"ogg", u"opus"}},
    {documents, {u"pdf", u"doc", u"docx", u"xls", u"xlsx", u"ppt", u"pptx", u"txt", u"csv"}},
    {archives, {u"zip", u"rar", u"7z", u"tar", u"gz"}},
}};

// The text after the last dot decides, in lower case: "Backup.TAR.GZ" splits into "backup", "tar"
// and "gz" and is an archive. A name without a dot gives one part and falls under others, while
// ".png" gives two and counts as an image.
Category categoryOf(const QString& fileName) {
    const QStringList parts = fileName.toLower().split(u'.');
    if (parts.size() < 2) {
        return others;
    }
    const QString& extension = parts.last();
    for (const auto& entry : kCategoryExtensions) {
        for (const char16_t* candidate : entry.extensions) {
            if (extension == QStringView(candidate)) {
                return entry.category;
            }
        }
    }
    return others;
}

} // namespace

QString CatalogueTexts::groupedNumber(const AppLocalizations& l10n, qint64 value) {
    QLocale locale(l10n.localeName());
    return locale.toString(value);
}

QString CatalogueTexts::textLimitCounter(const AppLocalizations& l10n, qint64 count) {
    return l10n.textCharCountOfMax(groupedNumber(l10n, count), groupedNumber(l10n, kTextMaxCharacters));
}

QString CatalogueTexts::textShortenedMessage(const AppLocalizations& l10n) {
    return l10n.textShortened(groupedNumber(l10n, kTextMaxCharacters));
}

QString CatalogueTexts::transferCategorySummary(const AppLocalizations& l10n, const QStringList& fileNames, bool folder,
                                                QStringView separator) {
    if (folder) {
        return l10n.wtFolderCount(1);
    }
    std::array<qint64, categoryCount> counts{};
    for (const QString& name : fileNames) {
        ++counts[categoryOf(name)];
    }
    using Text = QString (AppLocalizations::*)(qint64) const;
    // Must list the accessors in the order of Category, because the loop below uses one index for
    // both arrays.
    const std::array<Text, categoryCount> texts{&AppLocalizations::wtImageCount,   &AppLocalizations::wtVideoCount,
                                                &AppLocalizations::wtAudioCount,   &AppLocalizations::wtDocumentCount,
                                                &AppLocalizations::wtArchiveCount, &AppLocalizations::wtOtherCount};
    QStringList parts;
    for (int i = 0; i < categoryCount; ++i) {
        if (counts[i] > 0) {
            parts.append((l10n.*texts[i])(counts[i]));
        }
    }
    return joinRuns(l10n, parts, separator);
}

QString CatalogueTexts::treeSummary(const AppLocalizations& l10n, const QStringList& roots, qint64 fileCount,
                                    QStringView separator) {
    constexpr QChar kFirstStrongIsolate(0x2068);
    constexpr QChar kPopDirectionalIsolate(0x2069);
    // The isolate keeps a right-to-left folder name from reordering the file count beside it. An
    // empty list is worded as one folder, since max(0, 1) gives wtFolderCount(1).
    const QString folders = roots.size() == 1 ? kFirstStrongIsolate + roots.first() + kPopDirectionalIsolate
                                              : l10n.wtFolderCount(std::max<qsizetype>(roots.size(), 1));
    return joinRuns(l10n, {folders, l10n.wtFileCount(fileCount)}, separator);
}

QString CatalogueTexts::joinRuns(const AppLocalizations& l10n, const QStringList& parts, QStringView separator) {
    // A left-to-right language's parts already read in order (a peer's name in them comes isolated).
    if (!l10n.rightToLeft())
        return parts.join(separator);
    constexpr QChar kFirstStrongIsolate(0x2068);
    constexpr QChar kPopDirectionalIsolate(0x2069);
    constexpr QChar kRightToLeftIsolate(0x2067);
    constexpr QChar kRightToLeftMark(0x200F);
    // The mark makes a paragraph that finds its own direction right-to-left; the isolate orders the parts
    // from the right also inside a paragraph held left-to-right (as the window's texts are).
    QString line;
    line += kRightToLeftMark;
    line += kRightToLeftIsolate;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            line += separator;
        // A part takes its direction from its own first strong letter, so "4.80 MB" stays left to
        // right while an Arabic part runs right to left.
        line += kFirstStrongIsolate + parts.at(i) + kPopDirectionalIsolate;
    }
    line += kPopDirectionalIsolate;
    return line;
}

} // namespace lumadrop
