/*
 * Converts between a stored language code and its parts. Only "zh_TW" is split; "pt_BR" stays
 * whole in languageCode, and code() still gives it back unchanged.
 */
#include "settings/AppLocale.h"

namespace lumadrop {

namespace {

constexpr char kTaiwanCode[] = "zh_TW";

} // namespace

AppLocale AppLocale::fromStoredCode(const QString& code) {
    if (code == QLatin1String(kTaiwanCode))
        return {QStringLiteral("zh"), QStringLiteral("TW")};
    return {code, {}};
}

QString AppLocale::code() const { return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode; }

QLocale AppLocale::toLocale() const { return QLocale(code()); }

} // namespace lumadrop
