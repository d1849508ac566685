#pragma once

#include "l10n/AppLocalizations.h"

#include <QProcessEnvironment>

#include <optional>
#include <utility>

namespace lumadrop {

class PreferencesStore;

// The catalogue a process speaks: the language chosen in the app when one is stored, otherwise the
// environment's (LC_ALL, LC_MESSAGES, LANG), English when neither is supported.
class LanguageChoice {
public:
    static const AppLocalizations&
    catalogue(const PreferencesStore& preferences,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    static const AppLocalizations& catalogue(const std::optional<QString>& storedCode,
                                             const QProcessEnvironment& environment);
    // "de_DE.UTF-8" → ("de", "DE"); "C" and "POSIX" give nothing.
    static std::pair<QString, QString> fromPosixLocale(const QString& value);
};

} // namespace lumadrop
