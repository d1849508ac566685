#pragma once

#include "settings/NotificationPrefs.h"

#include <QObject>

namespace lumadrop {

class PreferencesStore;

// Holds NotificationPrefs: the defaults until load(), then the stored values. Nothing in the app writes
// them; a store that already holds the keys is followed.
class NotificationPrefsNotifier : public QObject {
    Q_OBJECT

public:
    explicit NotificationPrefsNotifier(const PreferencesStore& store, QObject* parent = nullptr);

    const NotificationPrefs& state() const { return _state; }
    void load();

Q_SIGNALS:
    void changed(const lumadrop::NotificationPrefs& previous, const lumadrop::NotificationPrefs& next);

private:
    const PreferencesStore& _store;
    NotificationPrefs _state;
};

} // namespace lumadrop
