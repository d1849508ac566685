#pragma once

#include "core/Result.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <utility>

struct UPluralRules;

namespace lumadrop {

// The message catalogue: every text the user sees, one typed accessor per key. Variants are compiled in
// from src/l10n/data (see gen_catalogue.py), built once on first use and live for the process.
class AppLocalizations {
public:
    enum class PluralForm { one, other };

    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;
    ~AppLocalizations();

    // "en", "zh_TW", …: also the locale whose cardinal rule picks plural forms.
    QString localeName() const;
    // Whether the language is written right to left (Arabic, Hebrew, Persian, Urdu).
    bool rightToLeft() const;
    // True when no translation existed at build time and the English texts stand in.
    bool isFallbackCopy() const;

    PluralForm pluralFormFor(qint64 count) const;

#include "l10n/AppLocalizationsAccessors.inc"

    // The 29 language codes with a variant (Taiwan is a second variant of "zh").
    static QStringList supportedLanguageCodes();
    // Every variant, in a fixed order.
    static QList<const AppLocalizations*> all();

    static bool isSupported(const QLocale& locale);
    static bool isSupported(QStringView languageCode);

    // Fails (naming the locale) for a language without a variant; callers only ask for supported ones.
    static Result<const AppLocalizations*> lookup(QStringView languageCode, QStringView countryCode = {});
    static Result<const AppLocalizations*> lookup(const QLocale& locale);

    // For texts shown outside the window (toasts, tray menu): takes a stored language code such as "de" or
    // "zh_TW" and falls back to English when it is empty or has no variant.
    static const AppLocalizations& catalogueFor(QStringView languageCode);
    static const AppLocalizations& english();

    // Raw access for checks and diagnostics: key names in accessor order and their unfilled texts.
    static QStringList keys();
    // The text of a key ("one"/"other" for plural keys, empty form for the others); null when unknown.
    QString pattern(QStringView key, QStringView form = {}) const;
    static bool isPluralKey(QStringView key);

private:
    struct Variant {
        const char* localeName;
        bool fallbackCopy;
        const char16_t* const (*messages)[2]; // per key: {"one" form or null, text or "other" form}
    };

    explicit AppLocalizations(const Variant& variant);

    QStringView _text(int key) const;
    QStringView _pluralText(int key, qint64 count) const;
    static QString _fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> args);
    static int _keyIndex(QStringView key);
    static const std::vector<std::unique_ptr<AppLocalizations>>& _instances();

    // Generated alongside the accessors.
    static const Variant _variants[];
    static const int _variantCount;
    static const char* const _keyNames[];
    static const int _keyCount;

    const Variant& _variant;
    UPluralRules* _pluralRules = nullptr;
};

inline Result<const AppLocalizations*> lookupAppLocalizations(const QLocale& locale) {
    return AppLocalizations::lookup(locale);
}

} // namespace lumadrop
