#pragma once

#include "l10n/AppLocalizations.h"

namespace lumadrop {

class PreferencesStore;

// The catalogue the command line speaks: the language chosen in the app when one is stored,
// otherwise the terminal's (LC_ALL, LC_MESSAGES, LANG), English when neither is supported.
class CliLanguage {
public:
    static const AppLocalizations& catalogue(const PreferencesStore& preferences);
    // "de_DE.UTF-8" → ("de", "DE"); "C" and "POSIX" give nothing.
    static std::pair<QString, QString> fromPosixLocale(const QString& value);
};

} // namespace lumadrop
