#pragma once

#include "settings/AppLocale.h"

#include <QObject>

namespace lumadrop {

class PreferencesStore;

// Holds the user interface language.
class LanguageNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::AppLocale state READ state NOTIFY changed)

public:
    explicit LanguageNotifier(PreferencesStore& store, QObject* parent = nullptr);

    const AppLocale& state() const { return _state; }

    void load();
    void dispose() { _disposed = true; }

    // Stores the code first, then switches; the switch happens even when the store refused.
    Q_INVOKABLE void setLanguage(const QString& code);

Q_SIGNALS:
    void changed(const lumadrop::AppLocale& previous, const lumadrop::AppLocale& next);

private:
    void _replace(const AppLocale& next);

    PreferencesStore& _store;
    AppLocale _state;
    bool _disposed = false;
};

} // namespace lumadrop
