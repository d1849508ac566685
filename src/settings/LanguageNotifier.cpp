/*
 * Loads the language code from the preferences and publishes it as an AppLocale; setLanguage()
 * stores a new code and publishes it the same way.
 */
#include "settings/LanguageNotifier.h"

#include "core/StatePublisher.h"
#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

LanguageNotifier::LanguageNotifier(PreferencesStore& store, QObject* parent) : QObject(parent), _store(store) {}

void LanguageNotifier::load() {
    if (_disposed)
        return;
    // A missing key becomes an empty code here, so the check below gives the default both for it
    // and for a stored empty text.
    QString code = _store.getString(QString::fromLatin1(PreferenceKeys::kLanguage)).value_or(QString());
    // An empty code names no language at all.
    if (code.isEmpty())
        code = QString::fromLatin1(PreferenceKeys::kLanguageDefault);
    _replace(AppLocale::fromStoredCode(code));
}

void LanguageNotifier::setLanguage(const QString& code) {
    _store.setString(QString::fromLatin1(PreferenceKeys::kLanguage), code);
    _replace(AppLocale::fromStoredCode(code));
}

void LanguageNotifier::_replace(const AppLocale& next) { StatePublisher::publish(this, _state, next); }

} // namespace lumadrop
