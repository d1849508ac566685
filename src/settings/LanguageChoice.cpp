/*
 * Picks the catalogue of texts from a chain of sources. The stored code is looked up first; when
 * it is missing or has no catalogue, the first locale variable that is not empty is parsed and
 * looked up, and English ends the chain.
 */
#include "settings/LanguageChoice.h"

#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

std::pair<QString, QString> LanguageChoice::fromPosixLocale(const QString& value) {
    // Cuts the encoding, then the modifier: "de_DE.UTF-8" loses everything from the dot,
    // "de_DE@euro" everything from the @.
    QString name = value.section(u'.', 0, 0).section(u'@', 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    const QStringList parts = name.split(u'_');
    // value() gives an empty string past the end of the list, so "de" yields "de" and an empty
    // country.
    return {parts.value(0).toLower(), parts.value(1).toUpper()};
}

const AppLocalizations& LanguageChoice::catalogue(const PreferencesStore& preferences,
                                                  const QProcessEnvironment& environment) {
    return catalogue(preferences.getString(QString::fromLatin1(PreferenceKeys::kLanguage)), environment);
}

const AppLocalizations& LanguageChoice::catalogue(const std::optional<QString>& storedCode,
                                                  const QProcessEnvironment& environment) {
    if (storedCode) {
        const QStringList parts = storedCode->split(u'_');
        if (const auto found = AppLocalizations::lookup(parts.value(0), parts.value(1)); found.ok())
            return *found.value();
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        // An empty variable counts as unset: with LC_ALL empty, LC_MESSAGES is tried next.
        if (value.isEmpty())
            continue;
        const auto [language, country] = fromPosixLocale(value);
        if (const auto found = AppLocalizations::lookup(language, country); found.ok())
            return *found.value();
        break; // the first variable that is set decides, as for any POSIX program
    }
    return AppLocalizations::english();
}

} // namespace lumadrop
