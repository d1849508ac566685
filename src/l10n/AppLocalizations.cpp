/*
 * Finds the message catalogue for a language and reads texts from it. Codes are first normalised,
 * then lookup() matches them against one object per table variant, all built together by
 * _instances() on first use; catalogueFor() falls back to English where lookup() reports an error.
 * In a message, slot 1 holds the only text or the "other" form, and slot 0 holds the "one" form,
 * null when the key has no plural. ICU's plural rules choose between the two, and _fill() puts
 * values into the chosen text.
 */
#include "l10n/AppLocalizations.h"

#include <unicode/upluralrules.h>

#include <algorithm>
#include <array>
#include <vector>

namespace lumadrop {

namespace {

constexpr auto kEnglish = u"en";
constexpr auto kChinese = u"zh";
constexpr auto kTaiwan = u"TW";
constexpr auto kTaiwanVariant = "zh_TW";
// Room for ICU's plural keywords, the longest of which is "other". A longer one would set a
// failure status, which pluralFormFor() turns into the "other" form.
constexpr int kPluralKeywordCapacity = 16;

// Deprecated codes still found in system settings, mapped to their current ones.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 5> kReplacedLanguages{{
    {u"in", u"id"},
    {u"iw", u"he"},
    {u"ji", u"yi"},
    {u"jw", u"jv"},
    {u"mo", u"ro"},
}};
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 6> kReplacedRegions{{
    {u"BU", u"MM"},
    {u"DD", u"DE"},
    {u"FX", u"FR"},
    {u"TP", u"TL"},
    {u"YD", u"YE"},
    {u"ZR", u"CD"},
}};

// Compares exactly, so callers must bring the code into the table's letter case first. A code
// without an entry comes back unchanged.
template <typename Table>
QString replaced(const Table& table, const QString& code) {
    for (const auto& [old, current] : table) {
        if (code == QStringView(old)) {
            return QString::fromUtf16(current);
        }
    }
    return code;
}

// "IW" is lowered to "iw" and then becomes "he"; without the lowering it would miss its entry.
QString currentLanguage(QStringView code) { return replaced(kReplacedLanguages, code.toString().toLower()); }

QString currentRegion(QStringView code) { return replaced(kReplacedRegions, code.toString().toUpper()); }

QString localeLabel(QStringView language, QStringView country) {
    return country.isEmpty() ? language.toString() : QString(language.toString() + u'_' + country.toString());
}

} // namespace

AppLocalizations::AppLocalizations(const Variant& variant) : _variant(variant) {
    UErrorCode status = U_ZERO_ERROR;
    _pluralRules = uplrules_openForType(variant.localeName, UPLURAL_TYPE_CARDINAL, &status);
    if (U_FAILURE(status)) {
        // Without rules every count but 1 takes "other", which is still a readable text.
        uplrules_close(_pluralRules);
        // Null is the mark that pluralFormFor() and the destructor test before using the rules.
        _pluralRules = nullptr;
    }
}

AppLocalizations::~AppLocalizations() {
    if (_pluralRules) {
        uplrules_close(_pluralRules);
    }
}

QString AppLocalizations::localeName() const { return QString::fromLatin1(_variant.localeName); }

bool AppLocalizations::rightToLeft() const { return QLocale(localeName()).textDirection() == Qt::RightToLeft; }

bool AppLocalizations::isFallbackCopy() const { return _variant.fallbackCopy; }

AppLocalizations::PluralForm AppLocalizations::pluralFormFor(qint64 count) const {
    // Decided before the rules are asked, because some languages, Japanese for one, put 1 under
    // "other". A text written for exactly one item is thus used in every language.
    if (count == 1) {
        return PluralForm::one;
    }
    if (!_pluralRules) {
        return PluralForm::other;
    }
    UChar keyword[kPluralKeywordCapacity];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uplrules_select(_pluralRules, static_cast<double>(count), keyword, kPluralKeywordCapacity, &status);
    if (U_FAILURE(status)) {
        return PluralForm::other;
    }
    // zero, two, few and many have no form of their own here.
    return QStringView(keyword, length) == u"one" ? PluralForm::one : PluralForm::other;
}

QStringList AppLocalizations::supportedLanguageCodes() {
    QStringList codes;
    for (int i = 0; i < _variantCount; ++i) {
        const QString name = QString::fromLatin1(_variants[i].localeName);
        // A name with an underscore is a regional variant, such as zh_TW, and not a language code
        // of its own.
        if (!name.contains(u'_')) {
            codes.append(name);
        }
    }
    return codes;
}

QList<const AppLocalizations*> AppLocalizations::all() {
    QList<const AppLocalizations*> list;
    for (const auto& instance : _instances()) {
        list.append(instance.get());
    }
    return list;
}

bool AppLocalizations::isSupported(QStringView languageCode) {
    return supportedLanguageCodes().contains(currentLanguage(languageCode));
}

bool AppLocalizations::isSupported(const QLocale& locale) { return lookup(locale).ok(); }

Result<const AppLocalizations*> AppLocalizations::lookup(QStringView languageCode, QStringView countryCode) {
    const QString language = currentLanguage(languageCode);
    const QString country = currentRegion(countryCode);
    // The country matters for this one pair only: "de" with "AT" looks for "de", and "zh" with
    // "HK" for "zh".
    const QByteArray wanted =
        language == kChinese && country == kTaiwan ? QByteArray(kTaiwanVariant) : language.toLatin1();
    for (const auto& instance : _instances()) {
        if (wanted == instance->_variant.localeName) {
            return instance.get();
        }
    }
    // The label uses the codes as the caller gave them, not the normalised ones, so the message
    // shows what was asked for.
    return Result<const AppLocalizations*>::failure(
        QStringLiteral("unsupportedLocale"),
        QStringLiteral("No message catalogue for the locale \"%1\"").arg(localeLabel(languageCode, countryCode)));
}

Result<const AppLocalizations*> AppLocalizations::lookup(const QLocale& locale) {
    QString language = QLocale::languageToCode(locale.language());
    // Qt reads "no" as Norwegian Bokmål and reports it as "nb"; the catalogue files it under "no".
    if (language == u"nb") {
        language = QStringLiteral("no");
    }
    return lookup(language, QLocale::territoryToCode(locale.territory()));
}

const AppLocalizations& AppLocalizations::catalogueFor(QStringView languageCode) {
    // Takes both separators: "zh-Hant-TW" becomes "zh_Hant_TW", the language is the part before
    // the first underscore and the country the part after the last, so the script between them is
    // passed over. Without an underscore the country stays empty.
    const QString code = languageCode.toString().replace(u'-', u'_');
    const qsizetype separator = code.indexOf(u'_');
    const QStringView language = QStringView(code).left(separator < 0 ? code.size() : separator);
    const QStringView country = separator < 0 ? QStringView() : QStringView(code).mid(code.lastIndexOf(u'_') + 1);
    const auto found = lookup(language, country);
    return found.ok() ? *found.value() : english();
}

// The value is taken without a check, so the variant table must contain "en". catalogueFor() and
// isPluralKey() rely on this as well.
const AppLocalizations& AppLocalizations::english() { return *lookup(kEnglish).value(); }

QStringList AppLocalizations::keys() {
    QStringList list;
    for (int i = 0; i < _keyCount; ++i) {
        list.append(QString::fromLatin1(_keyNames[i]));
    }
    return list;
}

bool AppLocalizations::isPluralKey(QStringView key) {
    const int index = _keyIndex(key);
    // The English table answers for every language, so whether a key is plural does not depend on
    // the catalogue in use.
    return index >= 0 && english()._variant.messages[index][0] != nullptr;
}

// Strict about the form: a plural key needs "one" or "other", and any other key needs an empty
// form. A mismatch gives an empty string, as an unknown key does.
QString AppLocalizations::pattern(QStringView key, QStringView form) const {
    const int index = _keyIndex(key);
    if (index < 0) {
        return {};
    }
    const auto& message = _variant.messages[index];
    const bool plural = message[0] != nullptr;
    if (plural && form == u"one") {
        return QString::fromUtf16(message[0]);
    }
    if (plural ? form == u"other" : form.isEmpty()) {
        return QString::fromUtf16(message[1]);
    }
    return {};
}

// The key is used as an index unchecked and must come from the range 0 to _keyCount - 1. The view
// points into the table, so no text is copied.
QStringView AppLocalizations::_text(int key) const { return QStringView(_variant.messages[key][1]); }

// Meant for plural keys only: elsewhere slot 0 is null, and a count of 1 would give an empty view.
QStringView AppLocalizations::_pluralText(int key, qint64 count) const {
    const auto& message = _variant.messages[key];
    return QStringView(pluralFormFor(count) == PluralForm::one ? message[0] : message[1]);
}

QString AppLocalizations::_fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> args) {
    // One pass, so braces inside an inserted value (a device name, say) are never read as placeholders.
    QString result;
    result.reserve(pattern.size() + 32);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', i);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(u'}', open + 1);
        // Reached when no "{" is left or the last one is never closed; the rest is then copied as
        // plain text.
        if (close < 0) {
            result += pattern.mid(i);
            break;
        }
        result += pattern.mid(i, open - i);
        const QStringView name = pattern.mid(open + 1, close - open - 1);
        const auto arg = std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
        if (arg != args.end()) {
            result += arg->second;
            i = close + 1;
        } else {
            // For an unknown name only the brace is copied and the scan resumes right behind it,
            // so a placeholder further in is still found: in "{x {name}" the first brace stays as
            // text and "{name}" is filled.
            result += u'{';
            i = open + 1;
        }
    }
    return result;
}

// A linear search that gives -1 for an unknown key; callers must test for it before indexing the
// messages.
int AppLocalizations::_keyIndex(QStringView key) {
    for (int i = 0; i < _keyCount; ++i) {
        if (key == QLatin1StringView(_keyNames[i])) {
            return i;
        }
    }
    return -1;
}

const std::vector<std::unique_ptr<AppLocalizations>>& AppLocalizations::_instances() {
    // A function-local static is built once, even if threads arrive together, and lives until the
    // program exits. The list is not changed afterwards, so the pointers handed out by lookup()
    // and all() stay valid and can be compared to tell catalogues apart.
    static const std::vector<std::unique_ptr<AppLocalizations>> instances = [] {
        std::vector<std::unique_ptr<AppLocalizations>> list;
        for (int i = 0; i < _variantCount; ++i) {
            list.emplace_back(new AppLocalizations(_variants[i]));
        }
        return list;
    }();
    return instances;
}

} // namespace lumadrop
