/*
 * Looks the catalogue up on each call, so texts match the current language; without a followed
 * language, follow() connects nothing and onChange never runs.
 */
#include "ui/ScreenTexts.h"

#include "l10n/AppLocalizations.h"
#include "ui/Texts.h"

namespace lumadrop {

const AppLocalizations& ScreenTexts::catalogue() const {
    if (_fixed)
        return *_fixed;
    return AppLocalizations::catalogueFor(_language ? _language->language() : QStringLiteral("en"));
}

void ScreenTexts::follow(QObject* receiver, std::function<void()> onChange) const {
    if (_language)
        QObject::connect(_language, &Texts::languageChanged, receiver, std::move(onChange));
}

} // namespace lumadrop
