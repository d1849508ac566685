/*
 * Checks the interface texts from two sides: the catalogues as AppLocalizations and its helpers
 * serve them, and the JSON sources they are described in, which go through gen_catalogue.py in a
 * child process. Tests of the first kind look a catalogue up and compare its patterns, plural
 * choice or finished texts. Tests of the second kind copy the shipped _meta.json and en.json into
 * a temporary folder, add altered files, run the script with --check and read its exit code and
 * error output. Functions ending in _data fill the table for the test of the same name. The tests
 * share no changing state, so their order does not matter.
 */
#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "settings/LanguageChoice.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

using namespace lumadrop;

using Breaker = std::function<void(QJsonObject&)>;
// A test table stores its cells by meta type, so a column of functions needs this type registered.
// The macro specializes a Qt template and therefore stands at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Breaker)

namespace {

// Kept in the order supportedLanguageCodesInOrder expects, since that test compares this list with
// the real one position by position. A name is a language, or a language and a country joined by
// an underscore, which is the form variant() splits.
const QStringList kVariants{"ar", "bn", "cs", "da", "de", "el", "en", "es", "fi", "fr",
                            "hi", "hu", "id", "it", "ja", "ko", "ms", "nl", "no", "pl",
                            "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh", "zh_TW"};

// English writes the device limit as a literal 20; a translation may use the argument instead.
const QHash<QString, QSet<QString>> kOptionalPlaceholders{{"wtSelectedChoose", {"limit"}}, {"wtSelectedOf", {"limit"}}};

// Returns names without braces and without repeats: "{n} of {n}" gives just n. A name starts with
// a letter or an underscore, so "{1}" is not found, and neither is "{device" with its closing
// brace missing.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> found;
    for (const auto& match : pattern.globalMatch(text)) {
        found.insert(match.captured(1));
    }
    return found;
}

// "zh_TW" is looked up as language "zh" and country "TW"; "de" has no second section, so its
// country is empty. The callers pass supported names, which the assertion states as a
// precondition. The result holds a pointer to the catalogue, so the reference handed back does not
// point into the local result.
const AppLocalizations& variant(const QString& name) {
    const auto found = AppLocalizations::lookup(name.section(u'_', 0, 0), name.section(u'_', 1, 1));
    Q_ASSERT(found.ok());
    return *found.value();
}

// The environment variable wins when it is set and not empty. Otherwise the path comes from where
// this source was compiled: "/work/tests/unit/tst_l10n.cpp" gives "/work/tests/unit/../..", so
// moving this file to another depth means changing the "/../..".
QString sourceDir() {
    const QString fromCtest = qEnvironmentVariable("LUMADROP_SOURCE_DIR");
    return fromCtest.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..")
                               : fromCtest;
}

// The tests read and copy from this folder but do not write to it; altered catalogues go into a
// TempDir.
QString dataDir() { return sourceDir() + QStringLiteral("/src/l10n/data"); }

} // namespace

// QtTest runs the private slots as tests. The helpers at the end, with a leading underscore, are
// plain static functions and so are not run by themselves.
class TestL10n : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per variant, so a failure names its locale and the other variants are still checked.
    void everyVariantHasEveryKeyWithTheEnglishPlaceholders_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : kVariants) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    // A text passes when its placeholders include the required ones and stay within the allowed
    // ones. Both sets start as the placeholders of the English text in the same form and are then
    // loosened for the device limit and for the count in "one".
    void everyVariantHasEveryKeyWithTheEnglishPlaceholders() {
        QFETCH(QString, name);
        const auto& l10n = variant(name);
        QCOMPARE(l10n.localeName(), name);
        const AppLocalizations& en = AppLocalizations::english();
        const QStringList keys = AppLocalizations::keys();
        // Pinned so that a message cannot appear or vanish unnoticed; adding or removing one means
        // changing this number. It also rules out an empty key list, with which the loop below
        // would pass without checking a text.
        QCOMPARE(keys.size(), 264);
        for (const QString& key : keys) {
            // A message without plurals has a single text, asked for with a null form.
            const QStringList forms =
                AppLocalizations::isPluralKey(key) ? QStringList{"one", "other"} : QStringList{QString()};
            for (const QString& form : forms) {
                const QString text = l10n.pattern(key, form);
                const QString where = key + u' ' + form;
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                const QSet<QString> english = placeholders(en.pattern(key, form));
                // For a key that is not in the table, value() gives an empty set and the allowed
                // names are just the English ones.
                QSet<QString> allowed = english + kOptionalPlaceholders.value(key);
                QSet<QString> required = english;
                // The "one" form may spell its count out, as in "eine Datei", or show it as {n},
                // whichever the English text does. So n becomes allowed but not required; the
                // "other" form keeps the English rule.
                if (form == u"one") {
                    allowed.insert("n");
                    required.remove("n");
                }
                const QSet<QString> found = placeholders(text);
                // On a set, contains() asks whether the whole other set is inside. The first half
                // catches a dropped placeholder, the second an unknown or misspelt one.
                QVERIFY2(found.contains(required) && allowed.contains(found), qPrintable(where + u": " + text));
            }
        }
    }

    // Fails while any variant is still built from the English texts, so a missing translation shows in CI.
    void everyVariantIsTranslated() {
        // Collected first and checked after the loop, so one failure names all untranslated
        // locales and not just the first.
        QStringList copies;
        for (const AppLocalizations* l10n : AppLocalizations::all()) {
            if (l10n->isFallbackCopy()) {
                copies.append(l10n->localeName());
            }
        }
        QVERIFY2(copies.isEmpty(), qPrintable(u"no translation for: " + copies.join(u' ')));
    }

    // Where a language's "one" also covers 0, 21, 101…, its "one" form must show the number.
    void oneFormsShowTheCountWhereverTheyServeOtherCounts() {
        for (const AppLocalizations* l10n : AppLocalizations::all()) {
            if (l10n->isFallbackCopy()) {
                continue; // reported by everyVariantIsTranslated
            }
            // Finds the smallest count other than 1 that takes the "one" form; the loop ends as
            // soon as it has one. French stops at 0 and Russian at 21. English finds none up to
            // 1000, keeps -1 and is skipped, so its "one" texts may write the 1 out.
            qint64 sharedCount = -1;
            for (qint64 n = 0; n <= 1000 && sharedCount < 0; ++n) {
                if (n != 1 && l10n->pluralFormFor(n) == AppLocalizations::PluralForm::one) {
                    sharedCount = n;
                }
            }
            if (sharedCount < 0) {
                continue;
            }
            for (const QString& key : AppLocalizations::keys()) {
                if (AppLocalizations::isPluralKey(key)) {
                    // A text such as "1 file" in a language that stops at 21 would tell the user 1
                    // where 21 is meant. The failure message gives the count that was found.
                    QVERIFY2(l10n->pattern(key, u"one").contains(u"{n}"),
                             qPrintable(l10n->localeName() + u' ' + key + u" is also used for " +
                                        QString::number(sharedCount)));
                }
            }
        }
    }

    // The country decides just between zh and zh_TW; elsewhere in the table it is ignored, as in
    // "pt BR". The old codes "in" and "mo" are mapped to id and ro. "iw" stands for Hebrew in the
    // same way, but there is no Hebrew catalogue, so both it and "he" fail.
    void lookupSelectsTheVariant_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected"); // empty: the lookup fails
        QTest::newRow("zh TW") << "zh"
                               << "TW"
                               << "zh_TW";
        QTest::newRow("zh CN") << "zh"
                               << "CN"
                               << "zh";
        QTest::newRow("zh HK") << "zh"
                               << "HK"
                               << "zh";
        QTest::newRow("zh") << "zh"
                            << ""
                            << "zh";
        QTest::newRow("in is Indonesian") << "in"
                                          << ""
                                          << "id";
        QTest::newRow("mo is Romanian") << "mo"
                                        << "MD"
                                        << "ro";
        QTest::newRow("pt BR") << "pt"
                               << "BR"
                               << "pt";
        QTest::newRow("no") << "no"
                            << ""
                            << "no";
        // The language code is matched without regard to case.
        QTest::newRow("upper-case code") << "DE"
                                         << "at"
                                         << "de";
        QTest::newRow("iw is Hebrew, unsupported") << "iw"
                                                   << "IL"
                                                   << "";
        QTest::newRow("he") << "he"
                            << ""
                            << "";
        // The bare code is refused here, while a QLocale for nb_NO finds the "no" catalogue, as
        // lookupOfQtLocales checks.
        QTest::newRow("nb") << "nb"
                            << ""
                            << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    // isSupported() and lookup() have to agree on every row. isSupported() gets the language
    // alone, so a country that is not known cannot make a language unsupported.
    void lookupSelectsTheVariant() {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, expected);
        const auto found = AppLocalizations::lookup(language, country);
        QCOMPARE(AppLocalizations::isSupported(language), !expected.isEmpty());
        if (expected.isEmpty()) {
            QVERIFY(!found.ok());
            // The message must quote the refused code. For the empty row this asks for no more
            // than a quotation mark.
            QVERIFY2(found.error().message.contains(u'"' + language), qPrintable(found.error().message));
        } else {
            QVERIFY(found.ok());
            QCOMPARE(found.value()->localeName(), expected);
        }
    }

    // The same choice, but starting from a QLocale. zh_Hant_HK gives zh although its script is the
    // one used in Taiwan: the territory TW selects zh_TW, not the script.
    void lookupOfQtLocales() {
        const QList<std::pair<QLocale, QString>> cases{
            {QLocale("zh_TW"), "zh_TW"},   {QLocale("zh_Hant_TW"), "zh_TW"}, {QLocale("zh_CN"), "zh"},
            {QLocale("zh_Hant_HK"), "zh"}, {QLocale("pt_BR"), "pt"},         {QLocale("no"), "no"},
            {QLocale("nb_NO"), "no"},      {QLocale("en_GB"), "en"},         {QLocale("ar_EG"), "ar"}};
        for (const auto& [locale, expected] : cases) {
            const auto found = lookupAppLocalizations(locale);
            QVERIFY2(found.ok(), qPrintable(locale.name()));
            QCOMPARE(found.value()->localeName(), expected);
            QVERIFY(AppLocalizations::isSupported(locale));
        }
        QVERIFY(!AppLocalizations::isSupported(QLocale("he_IL")));
        QVERIFY(!lookupAppLocalizations(QLocale("sw_KE")).ok());
    }

    // Codes are languages without a country, so zh and zh_TW share one entry: 29 codes for 30
    // catalogues.
    void supportedLanguageCodesInOrder() {
        QStringList expected = kVariants;
        expected.removeAll("zh_TW");
        QCOMPARE(AppLocalizations::supportedLanguageCodes(), expected);
        QCOMPARE(AppLocalizations::all().size(), 30);
    }

    // Unlike lookup(), this call has no failure to report: an empty or unsupported code gives
    // English. The country may follow an underscore or a hyphen.
    void catalogueForStoredCodesFallsBackToEnglish() {
        QCOMPARE(AppLocalizations::catalogueFor(u"zh_TW").localeName(), "zh_TW");
        QCOMPARE(AppLocalizations::catalogueFor(u"zh-TW").localeName(), "zh_TW");
        QCOMPARE(AppLocalizations::catalogueFor(u"zh").localeName(), "zh");
        QCOMPARE(AppLocalizations::catalogueFor(u"de").localeName(), "de");
        QCOMPARE(AppLocalizations::catalogueFor(u"").localeName(), "en");
        QCOMPARE(AppLocalizations::catalogueFor(u"iw").localeName(), "en");
        // Asking twice gives the same object, not an equal one.
        // languageChoiceFromPreferenceAndEnvironment relies on this when it compares addresses.
        QCOMPARE(&AppLocalizations::catalogueFor(u"fr"), &AppLocalizations::catalogueFor(u"fr"));
    }

    // The stored choice wins; otherwise the first locale variable that is set decides, even when its
    // language has no catalogue.
    void languageChoiceFromPreferenceAndEnvironment_data() {
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored wins") << "pt"
                                     << ""
                                     << "de_DE.UTF-8"
                                     << "pt";
        QTest::newRow("stored variant") << "zh_TW"
                                        << ""
                                        << ""
                                        << "zh_TW";
        // A stored code without a catalogue does not count as a choice, so the environment is
        // asked next and French wins over the English fallback.
        QTest::newRow("unsupported stored code") << "xx"
                                                 << ""
                                                 << "fr_FR.UTF-8"
                                                 << "fr";
        QTest::newRow("environment") << "-"
                                     << ""
                                     << "de_DE.UTF-8"
                                     << "de";
        QTest::newRow("environment variant") << "-"
                                             << ""
                                             << "zh_TW.UTF-8"
                                             << "zh_TW";
        // The part after "@" is dropped like the encoding after the dot in the other rows, which
        // leaves sv_SE and from it sv.
        QTest::newRow("modifier") << "-"
                                  << ""
                                  << "sv_SE@euro"
                                  << "sv";
        QTest::newRow("LC_ALL before LANG") << "-"
                                            << "ru_RU.UTF-8"
                                            << "de_DE.UTF-8"
                                            << "ru";
        QTest::newRow("first set variable decides") << "-"
                                                    << "C"
                                                    << "de_DE.UTF-8"
                                                    << "en";
        QTest::newRow("nothing") << "-"
                                 << ""
                                 << ""
                                 << "en";
    }
    void languageChoiceFromPreferenceAndEnvironment() {
        QFETCH(QString, stored);
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        // Built up from empty instead of from the system environment, so the locale of the machine
        // running the test has no influence. An empty cell leaves its variable unset.
        QProcessEnvironment environment;
        if (!lcAll.isEmpty())
            environment.insert("LC_ALL", lcAll);
        if (!lang.isEmpty())
            environment.insert("LANG", lang);
        const std::optional<QString> code = stored == "-" ? std::nullopt : std::optional(stored);
        // Compares addresses, so the choice must return the very catalogue that catalogueFor()
        // gives.
        QCOMPARE(&LanguageChoice::catalogue(code, environment), &AppLocalizations::catalogueFor(expected));
    }

    // The catalogues hold two forms, so the table asks just whether a count takes "one". The words
    // zero, two, few and many in the row names are the categories of the plural rules that end up
    // in the other form here.
    void pluralChoice_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("one");
        QTest::newRow("en 0") << "en" << qint64(0) << false;
        QTest::newRow("en 1") << "en" << qint64(1) << true;
        QTest::newRow("en 21") << "en" << qint64(21) << false;
        QTest::newRow("fr 0") << "fr" << qint64(0) << true;
        QTest::newRow("fr 2") << "fr" << qint64(2) << false;
        QTest::newRow("fr 1000000 many") << "fr" << qint64(1000000) << false;
        // In Russian "one" covers numbers ending in 1 except those ending in 11: 1 and 21 take it,
        // 11 does not.
        QTest::newRow("ru 1") << "ru" << qint64(1) << true;
        QTest::newRow("ru 21") << "ru" << qint64(21) << true;
        QTest::newRow("ru 11") << "ru" << qint64(11) << false;
        QTest::newRow("ru 5 many") << "ru" << qint64(5) << false;
        QTest::newRow("ru 3 few") << "ru" << qint64(3) << false;
        QTest::newRow("ar 0 zero") << "ar" << qint64(0) << false;
        QTest::newRow("ar 2 two") << "ar" << qint64(2) << false;
        QTest::newRow("ar 1") << "ar" << qint64(1) << true;
        // The standard plural rules give Japanese and Chinese no separate "one", yet a count of
        // exactly 1 takes that form here, while 0 and 2 do not.
        QTest::newRow("ja 1") << "ja" << qint64(1) << true;
        QTest::newRow("ja 2") << "ja" << qint64(2) << false;
        QTest::newRow("ja 0") << "ja" << qint64(0) << false;
        // Portuguese counts 0 as "one", like French; Norwegian, two rows below, does not.
        QTest::newRow("pt 0") << "pt" << qint64(0) << true;
        QTest::newRow("zh_TW 1") << "zh_TW" << qint64(1) << true;
        QTest::newRow("no 0") << "no" << qint64(0) << false;
    }
    void pluralChoice() {
        QFETCH(QString, locale);
        QFETCH(qint64, count);
        QFETCH(bool, one);
        const auto form = variant(locale).pluralFormFor(count);
        QCOMPARE(form == AppLocalizations::PluralForm::one, one);
    }

    // Compares whole finished sentences, so a changed English text, a swapped argument or a wrong
    // plural form shows up here. The count picks the form: 1 gives "1 file", while 0 and 21 give
    // "files".
    void englishTextsFillTheirArguments() {
        const AppLocalizations& en = AppLocalizations::english();
        QCOMPARE(en.wtFileCount(1), "1 file");
        QCOMPARE(en.wtFileCount(0), "0 files");
        QCOMPARE(en.wtFileCount(21), "21 files");
        QCOMPARE(en.wtSelectedOf(3, 20), "Selected 3/20");
        QCOMPARE(en.wtSelectedChoose(25, 20), QString::fromUtf8("25 selected — choose up to 20 devices."));
        QCOMPARE(en.wtLargeFilesBody(1, "500 MB"), "1 file is larger than your 500 MB warning limit.");
        QCOMPARE(en.wtLargeFilesBody(3, "1 GB"), "3 files are larger than your 1 GB warning limit.");
        QCOMPARE(en.wtFilesProgress(1234, 20000), "1234/20000 files"); // counts are never grouped
        QCOMPARE(en.wtMinutesSeconds(2, 5), "2m 5s");
        QCOMPARE(en.wtSentComplete("2 items", 1, 3), QString::fromUtf8("2 items sent · 1/3 complete"));
        QCOMPARE(en.wsVersion("1.4.0"), "Version 1.4.0");
        QCOMPARE(en.ntCouldNotSendTo("NOVA-WOLF"), QString::fromUtf8("Couldn’t send to NOVA-WOLF"));
        QCOMPARE(en.accept(), "Accept");
        QCOMPARE(en.typeOrPasteHere(), QString::fromUtf8("Type or paste your text here…"));
        // A device may be named after a placeholder: its name is inserted, never read again.
        QCOMPARE(en.wtSendingTo("{devices}", "{items}"), "Sending {devices} to {items}");
        QCOMPARE(en.wtSendTo("Desk {"), "Send to Desk {");
    }

    // Unlike the counts in the plain messages, these numbers are grouped by the rules of the
    // catalogue's locale: 9120 becomes "9,120" in English and "9.120" in German. Outside English
    // just the number is checked, so a translation may be reworded freely.
    void textLimitTextsGroupDigitsForTheLocale() {
        const AppLocalizations& en = AppLocalizations::english();
        QCOMPARE(CatalogueTexts::textLimitCounter(en, 9120), "9,120 / 10,000 characters");
        QCOMPARE(CatalogueTexts::textShortenedMessage(en), "Text shortened to 10,000 characters");
        QCOMPARE(CatalogueTexts::textLimitCounter(en, 12), "12 / 10,000 characters");
        const AppLocalizations& de = variant("de");
        const QString german = CatalogueTexts::textLimitCounter(de, 9120);
        QVERIFY2(german.contains("9.120") && german.contains("10.000"), qPrintable(german));
        QVERIFY(CatalogueTexts::textShortenedMessage(de).contains("10.000"));
        // French groups with a narrow no-break space, U+202F. The escape takes exactly four hex
        // digits, so the 120 after it is plain text.
        QVERIFY(CatalogueTexts::textLimitCounter(variant("fr"), 9120).contains(QString::fromUtf8("9\u202F120")));
    }

    // The last extension decides and its case is ignored: "photo.jpeg.zip" and "x.tar.gz" are
    // archives, "a.JPG" is an image. README and .bashrc have no known extension and count as
    // other. The twelve names split into 3, 1, 1, 2, 3 and 2.
    void transferCategorySummaryCountsByExtension() {
        const AppLocalizations& en = AppLocalizations::english();
        const QStringList files{"a.JPG",  "b.png",   "clip.mp4",       "song.flac", "notes.txt", "x.tar.gz",
                                "README", "pack.7z", "photo.jpeg.zip", ".bashrc",   "c.webp",    "deck.PPTX"};
        QCOMPARE(CatalogueTexts::transferCategorySummary(en, files),
                 QString::fromUtf8("3 images  ·  1 video  ·  1 audio file  ·  2 documents  ·  3 archives  ·  "
                                   "2 other files"));
        // Categories without a file are left out, and the separator can be replaced.
        QCOMPARE(CatalogueTexts::transferCategorySummary(en, {"clip.mov", "b.mkv"}, false, u" · "), "2 videos");
        QCOMPARE(CatalogueTexts::transferCategorySummary(en, {"song.mp3", "x"}, false, u" · "),
                 QString::fromUtf8("1 audio file · 1 other file"));
        // With the flag set the names are not counted at all: the same twelve files are summed up
        // as one folder.
        QCOMPARE(CatalogueTexts::transferCategorySummary(en, files, true), "1 folder");
        QCOMPARE(CatalogueTexts::transferCategorySummary(en, {}), QString());
    }

    // Each row damages one message of an otherwise valid catalogue and gives the complaint
    // expected for it, without the locale prefix that the test adds.
    void generatorRejectsBrokenData_data() {
        QTest::addColumn<Breaker>("breakIt");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("missing key") << Breaker([](QJsonObject& o) { o.remove("wtSendTo"); })
                                     << "missing keys: wtSendTo";
        QTest::newRow("extra key") << Breaker([](QJsonObject& o) { o["wtSendToo"] = "x"; })
                                   << "unknown keys: wtSendToo";
        QTest::newRow("renamed placeholder")
            << Breaker([](QJsonObject& o) { o["wtSendTo"] = "An {name}"; }) << "wtSendTo: unknown placeholders {name}";
        QTest::newRow("dropped placeholder") << Breaker([](QJsonObject& o) { o["wtSentFailed"] = "{sent} ok"; })
                                             << "wtSentFailed: placeholders missing: {failed}";
        // An unclosed brace makes no placeholder, so {device} is reported as missing. The next row
        // has its placeholder intact, and there the leftover brace itself is the complaint.
        QTest::newRow("stray brace") << Breaker([](QJsonObject& o) { o["wtSendTo"] = "An {device"; })
                                     << "wtSendTo: placeholders missing: {device}";
        QTest::newRow("broken brace") << Breaker([](QJsonObject& o) { o["wtSendTo"] = "An {device} }"; })
                                      << "wtSendTo: stray brace";
        // "1 Datei" without {n} is allowed in the "one" form, so the missing "other" form is the
        // sole fault in this row.
        QTest::newRow("no other form") << Breaker([](QJsonObject& o) {
            o["wtFileCount"] = QJsonObject{{"one", "1 Datei"}};
        }) << "wtFileCount: the \"other\" form is missing";
        // The "other" form serves many counts, so here {n} has to be present.
        QTest::newRow("other without count") << Breaker([](QJsonObject& o) {
            o["wtFileCount"] = QJsonObject{{"one", "1 Datei"}, {"other", "Dateien"}};
        }) << "wtFileCount (other): placeholders missing: {n}";
        QTest::newRow("extra plural form") << Breaker([](QJsonObject& o) {
            o["wtFileCount"] = QJsonObject{{"one", "{n} x"}, {"few", "{n} y"}, {"other", "{n} z"}};
        }) << "wtFileCount: only \"one\" and \"other\"";
        QTest::newRow("plural as text") << Breaker([](QJsonObject& o) { o["wtFileCount"] = "{n} Dateien"; })
                                        << "wtFileCount: a plural message needs an object";
        // A text of nothing but spaces counts as empty.
        QTest::newRow("empty text") << Breaker([](QJsonObject& o) { o["accept"] = "  "; }) << "accept: empty text";
        QTest::newRow("not a string") << Breaker([](QJsonObject& o) { o["accept"] = 3; })
                                      << "accept: expected a string";
    }
    // The German file starts as a copy of the English texts, so the fault put in by breakIt is the
    // one thing wrong with it. Locales that have no file do not disturb the result;
    // generatorAcceptsValidVariations shows that they are reported without failing the check.
    void generatorRejectsBrokenData() {
        QFETCH(Breaker, breakIt);
        QFETCH(QString, complaint);
        TempDir dir;
        QJsonObject german = _english();
        breakIt(german);
        _writeData(dir, {{"de.json", QJsonDocument(german).toJson()}});
        const auto [code, output] = _check(dir.path());
        // The script has to exit with 1 and also name the right locale and message; the code alone
        // would not tell a found fault from another failure.
        QCOMPARE(code, 1);
        QVERIFY2(output.contains("de: " + complaint), qPrintable(output));
    }

    // The counterpart of the rejected cases: differences from the English texts that a translator
    // may make have to leave the exit code at 0.
    void generatorAcceptsValidVariations() {
        TempDir dir;
        QJsonObject german = _english();
        // The count may be spelled out in "one", placeholders may move, the device limit may be an argument.
        german["wtFileCount"] = QJsonObject{{"one", "eine Datei"}, {"other", "{n} Dateien"}};
        german["wtSentFailed"] = "{failed} fehlgeschlagen, {sent} gesendet";
        german["wtSelectedOf"] = "{n}/{limit} ausgewählt";
        _writeData(dir, {{"de.json", QJsonDocument(german).toJson()}});
        const auto [code, output] = _check(dir.path());
        QCOMPARE(code, 0);
        // Locales without a file are listed, in catalogue order, but are no error. The list goes
        // from da to el because de.json was written above, and from el to es because en.json was
        // copied.
        QVERIFY2(output.contains("no translation yet for ar bn cs da el es"), qPrintable(output));
        // The spaces around the code keep "de" from matching inside a longer word.
        QVERIFY2(!output.contains(" de "), qPrintable(output));
    }

    void generatorRejectsUnknownFilesAndRepeatedKeys() {
        TempDir dir;
        QByteArray english = QJsonDocument(_english()).toJson();
        QByteArray repeated = english;
        // Done on the serialized text because a QJsonObject holds a key once and could not express
        // the repetition. The search text follows the way toJson() writes a pair; if it matched
        // nothing, the file would stay valid and the last check below would fail.
        repeated.replace("\"accept\": \"Accept\",", "\"accept\": \"Accept\",\n\"accept\": \"Annehmen\",");
        _writeData(dir, {{"pt_BR.json", english}, {"de.json", repeated}});
        const auto [code, output] = _check(dir.path());
        QCOMPARE(code, 1);
        // The content of this file is valid and just its name is refused: Portuguese has the
        // single variant pt. Both files are expected in the output of one run, so the script has
        // to go on after its first complaint.
        QVERIFY2(output.contains("pt_BR.json: not a variant"), qPrintable(output));
        QVERIFY2(output.contains("de.json: key 'accept' appears twice"), qPrintable(output));
    }

    // The Linux build speaks of the desktop it runs on; the overlay is held to the rules of the keys it
    // replaces, and every locale has the same keys in it.
    void desktopOverlay() {
#ifdef Q_OS_WIN
        QCOMPARE(AppLocalizations::english().wsLaunchAtStartup(), QStringLiteral("Launch at Windows startup"));
#else
        QCOMPARE(AppLocalizations::english().wsLaunchAtStartup(), QStringLiteral("Launch at login"));
        QCOMPARE(AppLocalizations::catalogueFor(u"de").wtThisPC(), QStringLiteral("Dieser Computer"));
        // No Windows parts left in any language's settings texts.
        for (const AppLocalizations* variant : AppLocalizations::all()) {
            for (const QString& key : AppLocalizations::keys()) {
                if (key.startsWith(QLatin1String("ws")) || key == QLatin1String("wtThisPC"))
                    QVERIFY2(!variant->pattern(key).contains(QLatin1String("Windows")),
                             qPrintable(variant->localeName() + u' ' + key));
            }
        }
#endif
        // From here on the script is tested, on every platform, with a copy of the shipped overlay
        // that the edits below can damage.
        TempDir dir;
        QVERIFY(QDir().mkpath(dir.file("linux")));
        const QDir overlay(dataDir() + "/linux");
        for (const QString& name : overlay.entryList({"*.json"}, QDir::Files))
            QVERIFY(QFile::copy(overlay.filePath(name), dir.file("linux/" + name)));
        _writeData(dir, {});
        // The untouched copy has to pass first, so that the failure after the edits can be put
        // down to them.
        QCOMPARE(_check(dir.path()).first, 0);

        // Reads one overlay file, lets the caller change its texts and writes it back through the
        // same open file.
        const auto edit = [&](const QString& locale, const std::function<void(QJsonObject&)>& change) {
            QFile file(dir.file("linux/" + locale + ".json"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
            change(texts);
            // Reading has left the position at the end, so without this the new text would be
            // added behind the old one and the file would no longer be valid JSON.
            file.resize(0);
            file.write(QJsonDocument(texts).toJson());
        };
        // Four kinds of fault go into four different locales, so each complaint can be told apart
        // in the output of a single run: a missing key, a blank text, a lost placeholder and a
        // missing file.
        edit("de", [](QJsonObject& t) { t.remove("wsGeneralDesc"); });
        edit("fr", [](QJsonObject& t) { t["wtThisPC"] = "  "; });
        edit("it", [](QJsonObject& t) { t["wsVersion"] = "Versione"; });
        QVERIFY(QFile::remove(dir.file("linux/ja.json")));
        const auto [code, output] = _check(dir.path());
        QCOMPARE(code, 1);
        QVERIFY2(output.contains("linux/de: keys differ from linux/en.json: wsGeneralDesc"), qPrintable(output));
        QVERIFY2(output.contains("linux/fr: wtThisPC: empty text"), qPrintable(output));
        QVERIFY2(output.contains("linux/it: wsVersion: placeholders missing: {version}"), qPrintable(output));
        QVERIFY2(output.contains("linux/ja.json: missing"), qPrintable(output));
    }

private:
    // Returns a fresh object each time, so a test can change its copy freely. Without the English
    // texts the generator tests have nothing to build on, so a failure to read them ends the whole
    // run.
    static QJsonObject _english() {
        QFile file(dataDir() + "/en.json");
        if (!file.open(QIODevice::ReadOnly)) {
            qFatal("cannot read the English catalogue");
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The shipped _meta.json and en.json plus the given files.
    static void _writeData(const TempDir& dir, const QList<std::pair<QString, QByteArray>>& files) {
        // QFile::copy does not overwrite, so call this once per temporary folder. The extra files
        // are written afterwards and would replace a copied file of the same name.
        for (const QString name : {"_meta.json", "en.json"}) {
            QVERIFY(QFile::copy(dataDir() + u'/' + name, dir.file(name)));
        }
        for (const auto& [name, content] : files) {
            // The file is closed at the end of each round, which puts its content on disk before
            // the script is started.
            QFile file(dir.file(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }

    // Returns the exit code and the error output, where the script is expected to write its
    // complaints; standard output is not looked at.
    static std::pair<int, QString> _check(const QString& data) {
        // Looks in /usr/bin first, so the system's Python is preferred to another one that comes
        // earlier in PATH. If there is none, the bare name is left for the process start to
        // resolve.
        const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        QProcess process;
        process.start(python.isEmpty() ? QStringLiteral("python3") : python,
                      {sourceDir() + "/src/l10n/gen_catalogue.py", "--check", data});
        process.waitForFinished(30000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }
};

// Starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
