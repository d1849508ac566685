#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

namespace lumadrop {

// The user interface language: a language code and, only where a variant needs it, a country code.
struct AppLocale {
    Q_GADGET
    Q_PROPERTY(QString languageCode MEMBER languageCode CONSTANT)
    Q_PROPERTY(QString countryCode MEMBER countryCode CONSTANT)
    Q_PROPERTY(QString code READ code CONSTANT)

public:
    QString languageCode = QStringLiteral("en");
    QString countryCode;

    // "zh_TW" is Chinese as written in Taiwan; any other code is just a language.
    static AppLocale fromStoredCode(const QString& code);
    // Back to the stored form ("zh_TW", "pt").
    QString code() const;
    QLocale toLocale() const;

    bool operator==(const AppLocale&) const = default;
};

} // namespace lumadrop
