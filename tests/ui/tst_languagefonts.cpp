#include "app/FontPreloader.h"
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "ui/LanguageList.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtTest>

using namespace lumadrop;

namespace {

// Enough lines to name what is missing without burying the report.
constexpr int kReportedProblems = 40;
// A number with every digit, drawn in the locale's own digits and grouping.
constexpr qint64 kEveryDigit = 1234567890;
// Wider than any text, so that only line separators break lines.
constexpr qreal kUnboundedWidth = 1e6;

// Code points that draw nothing of their own: the shaper consumes them (joiners, variation selectors,
// direction marks) or they are blank, so a font need not carry a glyph for them.
bool drawsNothing(char32_t cp) {
    switch (QChar::category(cp)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return cp == 0x034F || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
    }
}

QString describe(QStringView grapheme) {
    QStringList points;
    for (char32_t cp : grapheme.toUcs4())
        points.append(QStringLiteral("U+%1").arg(quint32(cp), 4, 16, QLatin1Char('0')).toUpper());
    return grapheme.toString() + QStringLiteral(" (") + points.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The graphemes of text that the font, with the fallbacks Qt picks for it, draws as the missing glyph:
// laid out as a QML Text lays it out, so every script run gets the fallback face Qt really uses.
QStringList undrawnGraphemes(const QString& text, const QFont& font) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(kUnboundedWidth);
    layout.endLayout();

    // A run either has the missing glyph (index 0) of a real face, or no face at all: where no font has
    // the script, Qt draws boxes from an engine without a font file, whose glyphs are numbered 1.
    const auto hasMissingGlyph = [](const QList<QGlyphRun>& runs) {
        return std::any_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
            return run.glyphIndexes().contains(0) || run.rawFont().fontTable("head").isEmpty();
        });
    };
    if (!hasMissingGlyph(layout.glyphRuns()))
        return {};
    QStringList undrawn;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end > start;
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView grapheme = QStringView(shown).sliced(start, end - start);
        const auto points = grapheme.toUcs4();
        if (std::all_of(points.begin(), points.end(), drawsNothing))
            continue;
        if (hasMissingGlyph(layout.glyphRuns(int(start), int(end - start))))
            undrawn.append(describe(grapheme));
    }
    return undrawn;
}

const AppLocalizations* catalogueNamed(const QString& localeName) {
    const QList<const AppLocalizations*> all = AppLocalizations::all();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const AppLocalizations* l10n) { return l10n->localeName() == localeName; });
    return found == all.end() ? nullptr : *found;
}

} // namespace

// Every language the picker offers must be readable on a machine that has only the app's bundled faces
// and the font packages the Debian package depends on (tst_languagefonts.run shows the suite only those):
// its own name in the picker, and every text of its catalogue, in each of the app's families.
class TestLanguageFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        for (const QString& file : FontPreloader::defaultFiles())
            QVERIFY2(QFontDatabase::addApplicationFont(file) >= 0, qPrintable(file));
        // The app's own faces are what Qt resolves first, so the check below is about their fallbacks.
        for (const QString& family : families())
            QCOMPARE(QFontInfo(QFont(family)).family(), family);
    }

    void everyTextIsDrawn_data() {
        QTest::addColumn<QStringList>("texts");
        for (const LanguageList::Language& language : LanguageList::all()) {
            const QString code = QString::fromLatin1(language.code);
            const AppLocalizations* l10n = catalogueNamed(code);
            QVERIFY2(l10n, qPrintable(QStringLiteral("no catalogue for ") + code));
            QStringList texts{QString::fromUtf16(language.name), CatalogueTexts::groupedNumber(*l10n, kEveryDigit)};
            for (const QString& key : AppLocalizations::keys()) {
                if (AppLocalizations::isPluralKey(key))
                    texts << l10n->pattern(key, u"one") << l10n->pattern(key, u"other");
                else
                    texts << l10n->pattern(key);
            }
            QTest::newRow(language.code) << texts;
        }
    }

    void everyTextIsDrawn() {
        QFETCH(QStringList, texts);
        QStringList problems;
        for (const QString& family : families()) {
            const QFont font(family);
            for (const QString& text : texts) {
                const QStringList undrawn = undrawnGraphemes(text, font);
                if (!undrawn.isEmpty())
                    problems.append(
                        QStringLiteral("%1 «%2»: %3").arg(family, text, undrawn.join(QStringLiteral(", "))));
            }
        }
        const qsizetype count = problems.size();
        if (count > kReportedProblems) {
            problems.resize(kReportedProblems);
            problems.append(QStringLiteral("… and %1 more").arg(count - kReportedProblems));
        }
        QVERIFY2(count == 0,
                 qPrintable(QStringLiteral("drawn as missing glyphs:\n") + problems.join(QLatin1Char('\n'))));
    }

private:
    static QStringList families() { return {Theme::textFont(), Theme::displayFont(), Theme::monoFont()}; }
};

QTEST_MAIN(TestLanguageFonts)
#include "tst_languagefonts.moc"
