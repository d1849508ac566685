#pragma once

#include "settings/ThemeMode.h"

#include <QObject>
#include <QString>

namespace lumadrop {

class PreferencesStore;

// Holds the colour theme mode. Read only: nothing in the application changes it.
class ThemeModeNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::ThemeMode state READ state NOTIFY changed)

public:
    explicit ThemeModeNotifier(PreferencesStore& store, QObject* parent = nullptr);

    ThemeMode state() const { return _state; }

    void load();
    void dispose() { _disposed = true; }

    // "light" and "system" name their modes; anything else is dark.
    static ThemeMode fromStoredText(const QString& text);

Q_SIGNALS:
    void changed(lumadrop::ThemeMode previous, lumadrop::ThemeMode next);

private:
    PreferencesStore& _store;
    ThemeMode _state = ThemeMode::Dark;
    bool _disposed = false;
};

} // namespace lumadrop
