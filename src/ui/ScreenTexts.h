#pragma once

#include <QObject>

#include <functional>

namespace lumadrop {

class AppLocalizations;
class Texts;

// Where a screen's texts come from: the catalogue of the language that a Texts follows (the app), or one
// fixed catalogue (tables in tests). Neither: English.
class ScreenTexts {
public:
    // Implicit, so that a test hands its catalogue as it is.
    ScreenTexts(const AppLocalizations* fixed = nullptr) : _fixed(fixed) {} // NOLINT(google-explicit-constructor)
    ScreenTexts(Texts& language) : _language(&language) {}                  // NOLINT(google-explicit-constructor)

    const AppLocalizations& catalogue() const;
    // Runs onChange, in receiver's context, whenever the followed language changes.
    void follow(QObject* receiver, std::function<void()> onChange) const;

private:
    const AppLocalizations* _fixed = nullptr;
    Texts* _language = nullptr;
};

} // namespace lumadrop
