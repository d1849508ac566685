/*
 * Copies the chosen language's catalogue into a map that QML reads by key; setLanguage refills the
 * map before it signals, so bindings find the new texts.
 */
#include "ui/Texts.h"

#include "l10n/AppLocalizations.h"
#include "ui/Screens.h"

#include <QQmlEngine>

namespace lumadrop {

Texts::Texts(QObject* parent) : QObject(parent) { _fill(); }

Texts* Texts::create(QQmlEngine* engine, QJSEngine*) {
    Screens* screens = Screens::of(engine);
    if (!screens)
        return nullptr;
    // The QML engine would otherwise take ownership of the singleton and delete an object that
    // Screens still hands out.
    QQmlEngine::setObjectOwnership(screens->texts(), QQmlEngine::CppOwnership);
    return screens->texts();
}

void Texts::setLanguage(const QString& code) {
    if (code == _language)
        return;
    _language = code;
    _fill();
    Q_EMIT languageChanged();
}

void Texts::_fill() {
    const AppLocalizations& catalogue = AppLocalizations::catalogueFor(_language);
    _strings.clear();
    for (const QString& key : AppLocalizations::keys()) {
        const bool plural = AppLocalizations::isPluralKey(key);
        _strings.insert(key, catalogue.pattern(key, plural ? QStringLiteral("other") : QString()));
    }
}

} // namespace lumadrop
