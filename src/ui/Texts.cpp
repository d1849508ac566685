#include "ui/Texts.h"

#include "l10n/AppLocalizations.h"

#include <QQmlEngine>

namespace lumadrop {

Texts::Texts(QObject* parent) : QObject(parent) { _fill(); }

Texts* Texts::instance() {
    static Texts* texts = new Texts; // lives for the process
    return texts;
}

Texts* Texts::create(QQmlEngine*, QJSEngine*) {
    Texts* texts = instance();
    QQmlEngine::setObjectOwnership(texts, QQmlEngine::CppOwnership);
    return texts;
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
