#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

namespace lumadrop {

// The languages the picker offers, each under its own name, in the picker's order.
class LanguageList {
public:
    struct Language {
        const char* code;
        const char16_t* name;
    };

    static const std::array<Language, 30>& all();
    // Codes of the languages whose name or code contains the search text, both in lower case; an empty
    // search gives all.
    static QStringList matching(const QString& search);
    // A language's own name; "English" for a code that is not listed.
    static QString nameOf(const QString& code);
    // For the picker: {code, name} maps of the matching languages.
    static QVariantList entries(const QString& search);
};

} // namespace lumadrop
