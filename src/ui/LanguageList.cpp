/*
 * Holds the languages in one fixed table and answers searches and name lookups by walking it, so
 * results keep the table's order. entries() joins the two for QML: matching() picks the codes and
 * nameOf() adds each name.
 */
#include "ui/LanguageList.h"

#include <QVariantMap>

namespace lumadrop {

namespace {

// The size is also part of the type all() returns, so a new language has to raise it in both
// places.
const std::array<LanguageList::Language, 30> kLanguages{{
    {"en", u"English"},
    {"ar", u"العربية"},
    {"bn", u"বাংলা"},
    {"cs", u"Čeština"},
    {"da", u"Dansk"},
    {"de", u"Deutsch"},
    {"el", u"Ελληνικά"},
    {"es", u"Español"},
    {"fi", u"Suomi"},
    {"fr", u"Français"},
    {"hi", u"हिन्दी"},
    {"hu", u"Magyar"},
    {"id", u"Bahasa Indonesia"},
    {"it", u"Italiano"},
    {"ja", u"日本語"},
    {"ko", u"한국어"},
    {"ms", u"Bahasa Melayu"},
    {"nl", u"Nederlands"},
    {"no", u"Norsk"},
    {"pl", u"Polski"},
    {"pt", u"Português"},
    {"ro", u"Română"},
    {"ru", u"Русский"},
    {"sv", u"Svenska"},
    {"th", u"ภาษาไทย"},
    {"tr", u"Türkçe"},
    {"uk", u"Українська"},
    {"vi", u"Tiếng Việt"},
    {"zh", u"中文（简体）"},
    {"zh_TW", u"中文（繁體）"},
}};

} // namespace

const std::array<LanguageList::Language, 30>& LanguageList::all() { return kLanguages; }

QStringList LanguageList::matching(const QString& search) {
    const QString needle = search.toLower();
    QStringList codes;
    for (const Language& language : kLanguages) {
        const QString code = QString::fromLatin1(language.code);
        // Finds the text anywhere in the name or the code, ignoring case: "no" gives "it"
        // (Italiano) and "no", and "tw" gives "zh_TW". An empty search gives every language.
        if (needle.isEmpty() || QString::fromUtf16(language.name).toLower().contains(needle) ||
            code.toLower().contains(needle))
            codes.append(code);
    }
    return codes;
}

QString LanguageList::nameOf(const QString& code) {
    for (const Language& language : kLanguages) {
        // Unlike the search, this needs the exact code: "zh_tw" matches nothing and falls through
        // to "English".
        if (code == QLatin1String(language.code))
            return QString::fromUtf16(language.name);
    }
    return QStringLiteral("English");
}

QVariantList LanguageList::entries(const QString& search) {
    QVariantList list;
    for (const QString& code : matching(search))
        list.append(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), nameOf(code)}});
    return list;
}

} // namespace lumadrop
