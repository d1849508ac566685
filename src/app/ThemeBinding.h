#pragma once

#include <QObject>

namespace lumadrop {

class AppStateHolders;
class Theme;
class Texts;

// Keeps the theme and the catalogue in step with the preference holders.
class ThemeBinding : public QObject {
    Q_OBJECT
public:
    ThemeBinding(AppStateHolders& holders, Theme& theme, Texts& texts, QObject* parent = nullptr);

    // subtle 0.72, balanced 1.0, vivid 1.28
    static double strengthFactor(int strength);

private:
    void _apply();

    AppStateHolders& _holders;
    Theme& _theme;
    Texts& _texts;
};

} // namespace lumadrop
